// The process's standard output and error streams.
#pragma once

#include <string_view>

namespace tierlog {

// True when stdout is a terminal that understands cursor control (a TERM
// that is set and not "dumb"). The only place that asks.
bool StdoutIsTerminal();
// Write all of `bytes`. WriteToStdout returns false when a write failed
// (stdout redirected to a full disk); failures on stderr are ignored (there
// is nowhere to report them).
bool WriteToStdout(std::string_view bytes);
void WriteToStderr(std::string_view bytes);

}  // namespace tierlog
