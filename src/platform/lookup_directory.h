// Where the system looks for a file of a given name: the directory that a
// line about a file not found names, so that a name taken from the wrong
// current directory shows as such.
#pragma once

#include <string>
#include <string_view>

namespace tierlog {

// The directory in which the file `name` is looked for, as the system names
// it: the name's own directories taken from the current directory when the
// name is relative (a name without directories: the current directory
// itself), resolved as the opens resolve them. Text as the system gives it
// (UTF-8 on Windows). Never raises; when the current directory cannot be
// found, "the current directory" stands in its place.
std::string LookupDirectory(std::string_view name);

// Whether a name that begins with a letter and ":" names a drive on this
// system: on Windows it does; on POSIX "C:" is a directory name like any
// other, which a name not found may have to be told.
extern const bool kNamesHaveDrives;

}  // namespace tierlog
