// The texts of "tierlog --help" (also -h, -? and /?) and "tierlog --version".
// The help text is a short form of the command-line part of docs/guide.md.
#pragma once

#include <string_view>

namespace tierlog {

inline constexpr std::string_view kUsageText =
    "Usage: tierlog [CONFIG] [/S] [/F] [/G]\n"
    "       tierlog --view FILE | --html FILE\n"
    "       tierlog --help | -h | -? | /?\n"
    "       tierlog --version\n"
    "\n"
    "Reads the caller logs named in the configuration file, counts the calls and\n"
    "minutes per caller security level, groups them into the subcategories of the\n"
    "configuration, and writes a three-section distribution report.\n"
    "\n"
    "  CONFIG  the configuration file, default TIERLOG.CFG in the current\n"
    "          directory. It must come before the first switch and ends at the\n"
    "          first blank. The whole command line is upper-cased. Every \"/\"\n"
    "          starts a switch, so write directories with \"\\\" (quoted for the\n"
    "          shell): tierlog 'BOARD\\MAIN.CFG' /G\n"
    "  /S      read the caller logs in shared mode (on this system they can always\n"
    "          be read while nodes hold them open; shown on the status screen)\n"
    "  /F      end each report section with a form feed\n"
    "  /G      write PCBoard colour codes and display macros into the report;\n"
    "          sections end with @WAIT@ (takes precedence over /F)\n"
    "  --help, -h, -?, /?\n"
    "          print this text (in any case) and touch no file\n"
    "  --version\n"
    "          print the version and touch no file\n"
    "\n"
    "Switches may stand in any order and case. Names are DOS-style: \"\\\" works\n"
    "like \"/\", a name that does not exist with its exact case is matched without\n"
    "regard to case one directory at a time, a new file gets the name as given,\n"
    "and drive letters such as C: are not special.\n"
    "\n"
    "  --view FILE  show a display file (a report written with /G, a bulletin) as\n"
    "               a caller's screen would: colour codes as colours, @CLS@\n"
    "               clears, @WAIT@ a dim \"-- more --\" row (no key is awaited).\n"
    "               Without a terminal, or with TERM=dumb: the same text without\n"
    "               codes or colours.\n"
    "  --html FILE  write the file as one standalone web page to standard output.\n"
    "Neither writes a file. FILE is one DOS-style name, not upper-cased; when it\n"
    "cannot be read, one line goes to standard error and the exit status is 2.\n"
    "\n"
    "Failures are appended to TIERLOG.ERR in the current directory (to standard\n"
    "error when it cannot be written). Without a terminal, or with TERM=dumb, the\n"
    "final status screen is written to standard output as plain text at the end\n"
    "of the run.\n"
    "\n"
    "Exit status: 0 the report was written (configuration warnings included);\n"
    "1 no report for lack of data (no caller log held a call, or no minutes were\n"
    "found); 2 a failure (configuration file not found, a terminal error, an\n"
    "unknown option). Every run that writes no report says why in one line on\n"
    "standard error.\n"
    "\n"
    "See tierlog(1) and the sysop's guide, guide.md, installed in share/doc/tierlog\n"
    "under the installation prefix.\n";

inline constexpr std::string_view kVersionBanner = "tierlog 3.1\n";

}  // namespace tierlog
