// The words of the command line after the program name.
#pragma once

#include <string>
#include <vector>

namespace tierlog {

// The arguments after the program name, as bytes. On POSIX they are `argv` as
// the system hands it over; on Windows the command line is taken apart by the
// system's rules (CommandLineToArgvW) and each word converted to UTF-8, so
// that names outside the ANSI code page survive.
std::vector<std::string> CommandArguments(int argc, char** argv);

}  // namespace tierlog
