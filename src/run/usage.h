// The texts of "tierlog --help" and "tierlog --version".
#pragma once

#include <string_view>

namespace tierlog {

inline constexpr std::string_view kUsageText =
    "Usage: tierlog [CONFIG] [/S] [/F] [/G]\n"
    "\n"
    "Reads the caller logs named in the configuration file, counts the calls and\n"
    "minutes per caller security level, groups them into the subcategories of the\n"
    "configuration, and writes a three-section distribution report.\n"
    "\n"
    "  CONFIG  the configuration file (default TIERLOG.CFG); it must come before\n"
    "          the first switch. Names are matched without regard to case, and\n"
    "          \\ may be used between directories.\n"
    "  /S      read the caller logs in shared mode, while the board's nodes may\n"
    "          still hold them open\n"
    "  /F      end each report page with a form feed\n"
    "  /G      write colour codes and display macros into the report for the\n"
    "          board to show it to callers (ends pages with @WAIT@; wins over /F)\n"
    "\n"
    "Switches may stand in any order and case. Failures are appended to\n"
    "TIERLOG.ERR in the current directory; the exit status is always 0.\n"
    "When standard output is not a terminal, the final status screen is written\n"
    "there as plain text at the end of the run.\n";

inline constexpr std::string_view kVersionBanner = "tierlog 3.1\n";

}  // namespace tierlog
