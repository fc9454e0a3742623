// The help texts on POSIX: names resolved DOS-style, logs always readable.
#include "platform/system_help.h"

namespace tierlog {

// Defines the help texts for POSIX as one constant of string literals, which the views can refer
// to for the whole run. The initialisers are positional and must keep the field order of
// SystemHelp. Adjacent literals join into one text and only a comma ends an entry, so a lost comma
// would merge two entries and leave guide empty without a compile error. The header's extern
// declaration gives this const object external linkage, so the include must stay.
const SystemHelp kSystemHelp = {
    "  CONFIG  the configuration file, default TIERLOG.CFG in the current\n"
    "          directory. It must come before the first switch and ends at the\n"
    "          first blank. The whole command line is upper-cased. Every \"/\"\n"
    "          starts a switch, so write directories with \"\\\" (quoted for the\n"
    "          shell); a name written as a path with \"/\" (/srv/bbs/MAIN.CFG, or\n"
    "          BOARD/MAIN.CFG where BOARD is a directory) is refused: exit status\n"
    "          2, no file touched. The names in the configuration (caller logs,\n"
    "          report, history) are taken from the current directory, not from\n"
    "          the configuration file's, so start tierlog where they are found,\n"
    "          or name that directory with -C DIR:\n"
    "          cd /srv/bbs/tierlog && tierlog MAIN.CFG /G\n",
    "  /S      read the caller logs in shared mode (on this system they can always\n"
    "          be read while nodes hold them open; shown on the status screen)\n",
    "Switches may stand in any order and case. Names are DOS-style: \"\\\" works\n"
    "like \"/\", a name that does not exist with its exact case is matched without\n"
    "regard to case one directory at a time, a new file gets the name as given,\n"
    "and drive letters such as C: are not special.\n",
    "Without a terminal, or with TERM=dumb, the final status screen is written to\n"
    "standard output as plain text at the end of the run.\n",
    "See tierlog(1) and the sysop's guide, guide.md, installed in share/doc/tierlog\n"
    "under the installation prefix.\n",
};

}  // namespace tierlog
