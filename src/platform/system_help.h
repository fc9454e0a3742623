// The parts of "tierlog --help" that describe how this system treats the
// command line, the /S switch, file names and the console.
#pragma once

#include <string_view>

namespace tierlog {

struct SystemHelp {
  std::string_view config_entry;   // the CONFIG entry of the switch list
  std::string_view sharing_entry;  // the /S entry
  std::string_view names;          // the paragraph on switches and file names
  std::string_view console;        // the sentence on what reaches stdout
  std::string_view guide;          // the closing line: where the documentation is
};

// This system's texts (system_help_posix.cc, system_help_win32.cc), each
// ending with a line feed.
extern const SystemHelp kSystemHelp;

}  // namespace tierlog
