// The help texts on Windows: names as the system takes them, /S as under DOS.
#include "platform/system_help.h"

namespace tierlog {

// Defines the same symbol as the POSIX source with the texts for Windows, so a program links
// exactly one of the two; both together would be a duplicate definition. The entries are matched
// to the SystemHelp fields by position. The wording on /S, drive letters and the OEM code page
// describes behaviour that the Windows file system tests check, such as error 70 for a log a node
// is writing, so text and behaviour need to change together.
const SystemHelp kSystemHelp = {
    "  CONFIG  the configuration file, default TIERLOG.CFG in the current\n"
    "          directory. It must come before the first switch and ends at the\n"
    "          first blank. The whole command line is upper-cased. Every \"/\"\n"
    "          starts a switch, so write directories with \"\\\"; a name written\n"
    "          as a path with \"/\" (/TIERLOG/MAIN.CFG, or BOARD/MAIN.CFG where\n"
    "          BOARD is a directory) is refused: exit status 2, no file touched.\n"
    "          The names in the configuration (caller logs, report, history)\n"
    "          are taken from the current directory, not from the configuration\n"
    "          file's, so start tierlog where they are found, or name that\n"
    "          directory with -C DIR:\n"
    "          CD /D C:\\TIERLOG && tierlog MAIN.CFG /G\n",
    "  /S      read the caller logs in shared mode, while nodes hold them open for\n"
    "          writing; without /S such a log ends the run with error 70\n",
    "Switches may stand in any order and case. Names are as Windows takes them:\n"
    "\"\\\" and \"/\" both separate directories, C: and the other drive letters name\n"
    "drives, and case does not matter. A name is read as UTF-8, or in the OEM\n"
    "code page when it is not valid UTF-8.\n",
    "In a console window the status screen is drawn as the run goes on; when\n"
    "standard output is redirected, the final screen is written to it as plain\n"
    "text (UTF-8, CR LF line ends) at the end of the run.\n",
    "See the sysop's guide, guide.md beside tierlog.exe.\n",
};

}  // namespace tierlog
