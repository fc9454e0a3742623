// The lines a run leaves on stderr as tests compare them.
#pragma once

#include <string>
#include <string_view>

namespace tierlog::test {

// The stderr of a real run as a dry run of the same run gives it: in each
// of its "tierlog: " lines, what the run wrote (and where TIERLOG.ERR has
// more) becomes "nothing written (a dry run)". Other lines (an error-log
// line a dry run prints) stay as they are.
std::string AsDryRunLines(std::string_view real_stderr);

}  // namespace tierlog::test
