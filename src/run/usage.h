// The texts of "tierlog --help" (also -h, -? and /?), of the short usage
// shown with a refused option, and of "tierlog --version". The help text is a
// short form of the command-line part of docs/guide.md.
#pragma once

#include <string>
#include <string_view>

#include "common/version.h"
#include "platform/system_help.h"

namespace tierlog {

// The usage in one line, after the line that refuses an option.
inline constexpr std::string_view kUsageHint =
    "Usage: tierlog [--dry-run] [CONFIG] [/S] [/F] [/G]   (\"tierlog --help\" for more)\n";

// The help text: the usage line and the switches, with what this system does
// with names, /S and the console.
inline std::string UsageText() {
  // The passages that differ between systems come from this table, and the text common to them is
  // written out below. A change that holds for one system only belongs in the table, not in the
  // literals here.
  const SystemHelp& system = kSystemHelp;
  // The adjacent literals join into one string with nothing between them, so each line needs its
  // own "\n"; without it, two help lines would run together. The lines are broken by hand, so an
  // edit inside a paragraph may mean moving the breaks after it. A new form of the command needs
  // its line in this block as well as its entry further down.
  std::string text =
      "Usage: tierlog [-C DIR] [CONFIG] [/S] [/F] [/G]\n"
      "       tierlog [-C DIR] --dry-run [CONFIG] [/S] [/F] [/G]\n"
      "       tierlog [-C DIR] --period FROM TO [CONFIG] [/F] [/G]\n"
      "       tierlog [-C DIR] --export csv|json [--period ...] [CONFIG]\n"
      "       tierlog [-C DIR] --view FILE | --html FILE\n"
      "       tierlog --help | -h | -? | /?\n"
      "       tierlog --version\n"
      "\n"
      "Reads the caller logs named in the configuration file, counts the calls and\n"
      "minutes per caller security level, groups them into the subcategories of the\n"
      "configuration, and writes a three-section distribution report. With a\n"
      "history, each run also adds its calls per day to the ledger beside it (the\n"
      "history's name with the extension LDG), for the report of any period.\n"
      "\n";
  // Follows the empty line that closes the introduction and opens the list of switches, in the
  // order of the usage line: CONFIG, /S, /F, /G.
  text += system.config_entry;
  // The /F entry is appended directly after this passage, so the passage has to end with its own
  // newline or the two entries would share a line.
  text += system.sharing_entry;
  // The entries from /F to --version, then the rule for refused words. Keep them in step with the
  // code that reads the command line, as several state exact behaviour: /G wins when /F is given
  // too, -C must come first with only --dry-run allowed before it, and a refused word ends with
  // exit status 2 and no file touched. The descriptions start at column 11, under the name of the
  // switch.
  text +=
      "  /F      end each report section with a form feed\n"
      "  /G      write PCBoard colour codes and display macros into the report;\n"
      "          sections end with @WAIT@ (takes precedence over /F)\n"
      "  -C DIR, --directory=DIR\n"
      "          run as if started in the directory DIR: the configuration, the\n"
      "          names it gives and TIERLOG.ERR are found there. DIR is taken as\n"
      "          typed, not upper-cased, and ends at a blank; its \"/\" starts no\n"
      "          switch. It must come first (--dry-run may stand before it):\n"
      "          tierlog -C /srv/bbs/tierlog MAIN.CFG /G\n"
      "          A DIR that does not exist or is no directory ends the run with\n"
      "          one line on standard error and exit status 2, no file touched.\n"
      "  --dry-run\n"
      "          run as the rest of the command line would, but touch no file:\n"
      "          the history is read, not written (nor created); the report goes\n"
      "          to standard output instead of its file (on a terminal with every\n"
      "          byte shown as its glyph); the lines for TIERLOG.ERR go to\n"
      "          standard error; no screen is shown. The exit status is the real\n"
      "          run's: a report or history name that the real run refuses before\n"
      "          it writes (a directory, a read-only file, a missing directory)\n"
      "          fails the same way; a directory closed to new files or a full\n"
      "          disk shows only in the real run.\n"
      "  --help, -h, -?, /?\n"
      "          print this text (in any case) and touch no file; /? and --help\n"
      "          do so wherever they stand\n"
      "  --version\n"
      "          print the version and touch no file\n"
      "A first word that begins with \"-\", and a word anywhere that begins with\n"
      "\"--\", that is none of these is refused, and so is -C or --directory after\n"
      "the first words: one line on standard error, no file touched, exit status 2.\n"
      "\n";
  // Stands between the switches and the options that only read, set off by the empty lines in the
  // literals before and after it.
  text += system.names;
  // The options that write a result to standard output or show a file, instead of making the
  // report file. --period appears twice, alone and as an addition to --export, where it changes
  // the source of the numbers from the history to the ledger. The words this-month and last-month
  // each replace both dates, so one word follows --period then, not two.
  text +=
      "\n"
      "  --period FROM TO\n"
      "          write to standard output the report of the days FROM to TO\n"
      "          (MM-DD-YY, as the caller logs write dates) from the ledger, in the\n"
      "          report's layout, its header naming the period; /F and /G as for\n"
      "          the report. this-month (from the 1st up to the ledger's last run)\n"
      "          or last-month stand for FROM TO. Reads no caller log and touches\n"
      "          no file. Exit status 3, with a line on standard error for each\n"
      "          part, when the ledger does not hold the whole period.\n"
      "  --export csv|json [--period FROM TO]\n"
      "          write the report's numbers to standard output as comma-separated\n"
      "          values or JSON: per level its calls and minutes, per entry and\n"
      "          subcategory also their shares and minutes per call, the totals,\n"
      "          the period and the history's dates; the history's counts, or\n"
      "          the period's from the ledger. Touches no file.\n"
      "\n"
      "  --view FILE  show a display file (a report written with /G, a bulletin) as\n"
      "               a caller's screen would: colour codes as colours, @CLS@\n"
      "               clears, @WAIT@ a dim \"-- more --\" row (no key is awaited).\n"
      "               Without a terminal, or with TERM=dumb: the same text without\n"
      "               codes or colours.\n"
      "  --html FILE  write the file as one standalone web page to standard output;\n"
      "               where TIERLOG.CFG names FILE as its report, with a chart of\n"
      "               the calls per day of the last 30 days of its ledger below.\n"
      "Neither writes a file. FILE is one DOS-style name, not upper-cased; when it\n"
      "cannot be read, one line goes to standard error and the exit status is 2.\n"
      "\n"
      "Failures are appended to TIERLOG.ERR in the current directory (to standard\n"
      "error when it cannot be written).\n";
  // Comes after the paragraph on TIERLOG.ERR and before the exit statuses. The next literal begins
  // with a newline, which gives an empty line only if this passage ends its own last line.
  text += system.console;
  // The statuses stand in the order 0, 3, 1, 2, with the two that leave a written report first.
  // Status 1 does not mean that nothing changed: when no minutes were found, the history has been
  // written already. Status 3 also has the meaning given under --period, a ledger that does not
  // hold the whole period. Scripts may test these numbers, so a new cause should join the status
  // whose meaning it shares.
  text +=
      "\n"
      "Exit status: 0 the report was written and there is nothing to look at\n"
      "(configuration warnings included); 3 the report was written, but the sysop\n"
      "must act before the next run: caller logs not found, a log that gave no\n"
      "call, calls without a minutes line, logs that end before the history, a\n"
      "damaged history, a log named twice (read once), text after a log's Ctrl-Z,\n"
      "a node's clock ahead of the run's or set back, a log whose calls are all\n"
      "older than the history's while others count; 1 no report for lack of data\n"
      "(no caller log held a call, or no minutes were found: the history has then\n"
      "been written); 2 a failure (configuration file not found, a terminal error,\n"
      "an unknown option). Every run that ends otherwise than with 0 says why, and\n"
      "what to do, on standard error: one line for the end, and one for each cause\n"
      "to act on.\n"
      "\n";
  // Ends the help, after the empty line that closes the exit statuses.
  text += system.guide;
  // The text is built anew on each call and handed over by value, so the caller owns it and no
  // state is kept between calls.
  return text;
}

}  // namespace tierlog
