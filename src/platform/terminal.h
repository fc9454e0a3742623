// The process's standard output and error streams.
#pragma once

#include <memory>
#include <string_view>

#include "common/console_window.h"

namespace tierlog {

// True when stdout is a terminal that understands cursor control. The only
// place that asks. On POSIX: a terminal with a TERM that is set and not
// "dumb". On Windows: a console whose cursor control (virtual terminal
// processing) is on or could be turned on; it stays on until the process
// exits, when the console's mode is put back.
bool StdoutIsTerminal();
// When stdout is a console on which StdoutIsTerminal() found no cursor
// control (Windows before 10), a window that draws on it with the console's
// own calls; otherwise (and always on POSIX) null.
std::unique_ptr<ConsoleWindow> NewStdoutConsoleWindow();
// Write all of `bytes`. WriteToStdout returns false when a write failed
// (stdout redirected to a full disk); failures on stderr are ignored (there
// is nowhere to report them). On Windows a console gets the bytes as UTF-8
// text; a file or a pipe gets them with every line feed written as CR LF.
bool WriteToStdout(std::string_view bytes);
void WriteToStderr(std::string_view bytes);
// The same, with the bytes unchanged on every system: on Windows a file or a
// pipe gets them as they are (a line feed gains no CR), a console as text.
bool WriteBytesToStdout(std::string_view bytes);
void WriteBytesToStderr(std::string_view bytes);

}  // namespace tierlog
