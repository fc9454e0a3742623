// DOS-style file names on a system whose names are case-sensitive and use "/"
// alone between directories.
#pragma once

#include <string>
#include <string_view>

namespace tierlog {

// The host path for the DOS-style `name`. Every "\" becomes "/", and repeated
// separators count as one. A name that exists with its exact case is
// returned as it stands (one status check, no directory listing).
//
// Otherwise the name is resolved component by component:
// - a component that exists with its exact case is kept;
// - else the directory's entry that matches it ignoring ASCII case is used:
//   the first in byte order when several match, a directory preferred for a
//   component that has more components after it;
// - a component with no match, and every component after it, stays as
//   given, so that a file created under the name gets the name as given.
// "." and ".." are kept as they are. A leading separator keeps the path
// absolute; a trailing separator is kept.
std::string ResolveDosName(std::string_view name);

}  // namespace tierlog
