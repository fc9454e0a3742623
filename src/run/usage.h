// The texts of "tierlog --help" and "tierlog --version". The help text is a
// short form of the command-line part of docs/guide.md.
#pragma once

#include <string>
#include <string_view>

#include "platform/system_help.h"

namespace tierlog {

// The help text: the usage line and the switches, with what this system does
// with names, /S and the console.
inline std::string UsageText() {
  const SystemHelp& system = kSystemHelp;
  std::string text =
      "Usage: tierlog [CONFIG] [/S] [/F] [/G]\n"
      "       tierlog --help | --version\n"
      "\n"
      "Reads the caller logs named in the configuration file, counts the calls and\n"
      "minutes per caller security level, groups them into the subcategories of the\n"
      "configuration, and writes a three-section distribution report.\n"
      "\n";
  text += system.config_entry;
  text += system.sharing_entry;
  text +=
      "  /F      end each report section with a form feed\n"
      "  /G      write PCBoard colour codes and display macros into the report;\n"
      "          sections end with @WAIT@ (takes precedence over /F)\n"
      "\n";
  text += system.names;
  text +=
      "\n"
      "Failures are appended to TIERLOG.ERR in the current directory (to standard\n"
      "error when it cannot be written); the exit status is always 0. ";
  text += system.console;
  text += "\n";
  text += system.guide;
  return text;
}

inline constexpr std::string_view kVersionBanner = "tierlog 3.1\n";

}  // namespace tierlog
