#include "run/command_line.h"

#include <gtest/gtest.h>

#include <string>

namespace tierlog {
namespace {

// The period of a command: "940301-940331", "this-month" or "last-month".
std::string PeriodDescribed(const PeriodRequest& period) {
  switch (period.kind) {
    case PeriodKind::kDays: return std::to_string(period.first) + "-" + std::to_string(period.last);
    case PeriodKind::kThisMonth: return "this-month";
    case PeriodKind::kLastMonth: return "last-month";
  }
  return "";
}

// What a command says, in one line: "report MY.CFG /S /G", "dry run
// TIERLOG.CFG cut from [C:/X]", "period 940301-940331 MY.CFG /G", "export
// json last-month TIERLOG.CFG", "view [A] [B] in [DIR]", "html", "help",
// "version", "refused: ..." (the short usage follows) or "refused alone:
// ...". A switch is shown as it takes effect: /G's page end hides /F.
std::string Described(const Command& command) {
  std::string text;
  switch (command.kind) {
    case CommandKind::kReport:
    case CommandKind::kDryRun:
    case CommandKind::kPeriod:
    case CommandKind::kExport:
      if (command.kind == CommandKind::kReport) text = "report ";
      if (command.kind == CommandKind::kDryRun) text = "dry run ";
      if (command.kind == CommandKind::kPeriod) text = "period ";
      if (command.kind == CommandKind::kExport) {
        text = command.export_form == ExportForm::kCsv ? "export csv " : "export json ";
      }
      if (command.period) text += PeriodDescribed(*command.period) + " ";
      text += command.config_name;
      if (command.options.sharing) text += " /S";
      if (command.options.report.page_end == PageEnd::kFormFeed) text += " /F";
      if (command.options.report.graphics) text += " /G";
      if (!command.cut_word.empty()) text += " cut from [" + command.cut_word + "]";
      break;
    case CommandKind::kView:
    case CommandKind::kHtml:
      text = command.kind == CommandKind::kView ? "view" : "html";
      for (const std::string& name : command.names) text += " [" + name + "]";
      break;
    case CommandKind::kHelp: return "help";
    case CommandKind::kVersion: return "version";
    case CommandKind::kRefused:
      return (command.usage_follows ? "refused: " : "refused alone: ") + command.refusal;
  }
  if (!command.directories.empty()) text += " in";
  for (const std::string& directory : command.directories) text += " [" + directory + "]";
  return text;
}

// Every form the guide, the manual page and the help show is a row.
TEST(CommandLine, EachTailIsReadIntoWhatItAsksFor) {
  struct Case {
    std::string_view tail;
    std::string command;  // as Described() gives it
  };
  const auto Path = [](std::string_view word) { return PathRefusal(word); };
  const Case kCases[] = {
      // Report runs: the name before the first "/", up to its first blank;
      // the switches anywhere, in any case.
      {"", "report TIERLOG.CFG"},
      {"   ", "report TIERLOG.CFG"},
      {"/g", "report TIERLOG.CFG /G"},
      {"/G MY.CFG", "report TIERLOG.CFG /G"},
      {"/S MY.CFG", "report TIERLOG.CFG /S"},
      {"/SMY.CFG", "report TIERLOG.CFG /S"},
      {"my.cfg", "report MY.CFG"},
      {"my.cfg /g", "report MY.CFG /G"},
      {"MY.CFG/G", "report MY.CFG /G cut from [MY.CFG/G]"},
      {"MY.CFG /G", "report MY.CFG /G"},
      {"MY.CFG /s /F", "report MY.CFG /S /F"},
      {"MY.CFG  ", "report MY.CFG"},
      {"MAIN.CFG /G", "report MAIN.CFG /G"},
      {"A B /F", "report A /F"},
      {"/F", "report TIERLOG.CFG /F"},
      {"/F/G", "report TIERLOG.CFG /G"},  // /G's page end wins over /F's
      {"X /F/G", "report X /G"},
      {"C:/SYS/X.CFG", "report C: /S cut from [C:/SYS/X.CFG]"},
      {"BOARD\\TIERLOG.CFG", "report BOARD\\TIERLOG.CFG"},
      {"C:\\TIERLOG\\BOARD.CFG /S", "report C:\\TIERLOG\\BOARD.CFG /S"},
      {"a\xe4z", "report A\xe4Z"},               // only a to z change
      {"TIERLOG.CFG -x", "report TIERLOG.CFG"},  // a "-" word after the first
      {"MY.CFG -h", "report MY.CFG"},
      // The tail ends at a CR or NUL.
      {"x.cfg\r/G", "report X.CFG"},
      {std::string_view("x.cfg\0/G", 8), "report X.CFG"},
      {"x\r--frob", "report X"},
      {"--view a\rb", "view [a]"},
      // A word that begins with "/" and holds another "/" is a path when a
      // part between them is more than a switch letter; one "/" is a switch,
      // as it was.
      {"/srv/bbs/OTHER.CFG", "refused alone: " + Path("/srv/bbs/OTHER.CFG")},
      {"/srv/bbs/OTHER.CFG /G", "refused alone: " + Path("/srv/bbs/OTHER.CFG")},
      {"/G /srv/bbs/OTHER.CFG", "refused alone: " + Path("/srv/bbs/OTHER.CFG")},
      {"MY.CFG /srv/bbs/x", "refused alone: " + Path("/srv/bbs/x")},
      {"/home/sysop/TIERLOG.CFG", "refused alone: " + Path("/home/sysop/TIERLOG.CFG")},
      {"/SRV/FTP/GAME.CFG", "refused alone: " + Path("/SRV/FTP/GAME.CFG")},
      {"/S/GMY.CFG", "refused alone: " + Path("/S/GMY.CFG")},
      {"/srv//bbs/", "refused alone: " + Path("/srv//bbs/")},
      {"//OTHER.CFG", "refused alone: " + Path("//OTHER.CFG")},
      {"/OTHER.CFG/", "refused alone: " + Path("/OTHER.CFG/")},
      {"//G", "report TIERLOG.CFG /G"},  // empty parts tell nothing
      {"/G/ /S", "report TIERLOG.CFG /S /G"},
      {"//", "report TIERLOG.CFG"},
      {"/srv/bbs/ /G", "refused alone: " + Path("/srv/bbs/")},
      {"/S/F/G", "report TIERLOG.CFG /S /G"},
      {"/s/g /F", "report TIERLOG.CFG /S /G"},
      {"/G/F", "report TIERLOG.CFG /G"},
      {"/OTHER.CFG", "report TIERLOG.CFG"},
      {"/srv", "report TIERLOG.CFG /S"},
      // A first word cut at a "/" is noted: the run is refused when its
      // start names a directory.
      {"BS/TIERLOG.CFG", "report BS cut from [BS/TIERLOG.CFG]"},
      {"bs/tierlog.cfg /g", "report BS /G cut from [bs/tierlog.cfg]"},
      {"./TIERLOG.CFG", "report . cut from [./TIERLOG.CFG]"},
      {"../board/TIERLOG.CFG", "report .. cut from [../board/TIERLOG.CFG]"},
      {"A B/C", "report A"},
      // -C DIR and --directory=DIR as the first words: DIR as typed, no part
      // of the tail (its "/" starts no switch).
      {"-C /srv/bbs", "report TIERLOG.CFG in [/srv/bbs]"},
      {"-C /srv/bbs/forum MAIN.CFG /G", "report MAIN.CFG /G in [/srv/bbs/forum]"},
      {"-c Board", "report TIERLOG.CFG in [Board]"},
      {"--directory=/srv/bbs /s", "report TIERLOG.CFG /S in [/srv/bbs]"},
      {"--DIRECTORY=Board", "report TIERLOG.CFG in [Board]"},
      {"--directory /srv/bbs", "report TIERLOG.CFG in [/srv/bbs]"},
      {"--directory=/srv/my bbs", "report BBS in [/srv/my]"},  // DIR ends at a blank
      {"-C a -C b", "report TIERLOG.CFG in [a] [b]"},
      {"-C --view x", "report X in [--view]"},  // the word after -C is DIR
      {"--dry-run -C /srv/bbs /G", "dry run TIERLOG.CFG /G in [/srv/bbs]"},
      {"-C /srv/bbs --dry-run", "dry run TIERLOG.CFG in [/srv/bbs]"},
      {"-C /srv/bbs MY.CFG --dry-run", "dry run MY.CFG in [/srv/bbs]"},
      {"-C /srv/bbs --view SECURITY.RPT", "view [SECURITY.RPT] in [/srv/bbs]"},
      {"-C /srv/bbs --html SECURITY.RPT", "html [SECURITY.RPT] in [/srv/bbs]"},
      {"-C /srv/bbs BS/X.CFG", "report BS cut from [BS/X.CFG] in [/srv/bbs]"},
      {"-C /srv/bbs --help", "help"},
      {"-C /nowhere /?", "help"},
      {"-C /srv/bbs --version", "version"},
      {"-C", "refused: -C needs the name of a directory"},
      {"--dry-run -c", "refused: -c needs the name of a directory"},
      {"--directory=", "refused: --directory= needs the name of a directory"},
      {"--directory", "refused: --directory needs the name of a directory"},
      {"MY.CFG -C /srv/bbs",
       "refused: -C must come before the configuration name and the switches"},
      {"/G --directory=/srv",
       "refused: --directory=/srv must come before the configuration name and the switches"},
      {"-C /srv/bbs --frob", "refused: unknown option --frob"},
      {"-C /srv/bbs -x", "refused: unknown option -x"},
      {"-C /srv/bbs /srv/bbs/X.CFG", "refused alone: " + Path("/srv/bbs/X.CFG")},
      // Dry runs: the word first (the leading ones no part of the tail), or
      // among the words of a report run's tail.
      {"--dry-run", "dry run TIERLOG.CFG"},
      {"--dry-run /G", "dry run TIERLOG.CFG /G"},
      {"--dry-run /S", "dry run TIERLOG.CFG /S"},
      {"--dry-run MY.CFG /G", "dry run MY.CFG /G"},
      {"  --DRY-RUN   TIERLOG.CFG", "dry run TIERLOG.CFG"},
      {"--Dry-Run --dry-run /g", "dry run TIERLOG.CFG /G"},
      {"MY.CFG /G --dry-run", "dry run MY.CFG /G"},
      {"/G --dry-run", "dry run TIERLOG.CFG /G"},
      {"MY.CFG --dry-run", "dry run MY.CFG"},
      // Display commands: the first word, its names as typed.
      {"--view SECURITY.RPT", "view [SECURITY.RPT]"},
      {"--html SECURITY.RPT", "html [SECURITY.RPT]"},
      {"--view TRY.RPT", "view [TRY.RPT]"},
      {"--VIEW Bulletins\\Blt1", "view [Bulletins\\Blt1]"},
      {"  --Html  a  b ", "html [a] [b]"},
      {"--html", "html"},
      {"--view ", "view"},
      {"--view --version", "view [--version]"},
      {"--view -h", "view [-h]"},
      {"--dry-run --view SHOW.TXT", "view [SHOW.TXT]"},
      // The help: "/?" anywhere, --help as any word, -h and -? first.
      {"--help", "help"},
      {"--HELP", "help"},
      {"--Help /G", "help"},
      {"-h", "help"},
      {"-H", "help"},
      {"-?", "help"},
      {"/?", "help"},
      {"  /?", "help"},
      {"MY.CFG /?", "help"},
      {"/G/?", "help"},
      {"MY.CFG --Help", "help"},
      {"--frob --help", "help"},
      {"--view /?", "help"},
      {"--view --help", "help"},
      {"--dry-run --help", "help"},
      {"--dry-run /S /?", "help"},
      {"-h --frob", "help"},
      // The version: as any word, in the order of the words.
      {"--version", "version"},
      {"--VERSION", "version"},
      {"MY.CFG --version", "version"},
      {"--version --frob", "version"},
      // Refused: a first word with "-", any word with "--"; the first of
      // them, as typed.
      {"--frob", "refused: unknown option --frob"},
      {"--hlep", "refused: unknown option --hlep"},
      {"--Verbose /G", "refused: unknown option --Verbose"},
      {"--", "refused: unknown option --"},
      {"--help=yes", "refused: unknown option --help=yes"},
      {"-v", "refused: unknown option -v"},
      {"-x MY.CFG", "refused: unknown option -x"},
      {"-", "refused: unknown option -"},
      {"--dry-run -x", "refused: unknown option -x"},
      {"--dry-run --hlep", "refused: unknown option --hlep"},
      {"TIERLOG.CFG --dryrun", "refused: unknown option --dryrun"},
      {"/G --Dry_Run", "refused: unknown option --Dry_Run"},
      {"TIERLOG.CFG --dry-runs", "refused: unknown option --dry-runs"},
      {"--dry-run MY.CFG --frob", "refused: unknown option --frob"},
      {"--frob --version", "refused: unknown option --frob"},
      {"MY.CFG --view REPORT.TXT", "refused: --view must be the first word of the command line"},
      // The report of a period and the export: their words first, then the
      // name and the switches as for a report run.
      {"--period 03-01-94 03-31-94", "period 940301-940331 TIERLOG.CFG"},
      {"--PERIOD 03-01-94 03-01-94 my.cfg /g /f", "period 940301-940301 MY.CFG /G"},
      {"--period this-month", "period this-month TIERLOG.CFG"},
      {"--period Last-Month BOARD.CFG /F", "period last-month BOARD.CFG /F"},
      {"--period last-month MY.CFG --dry-run", "period last-month MY.CFG"},
      {"--dry-run --period this-month", "period this-month TIERLOG.CFG"},
      {"-C /srv/bbs --period this-month", "period this-month TIERLOG.CFG in [/srv/bbs]"},
      {"--period 03-01-94 03-31-94 BS/X.CFG", "period 940301-940331 BS cut from [BS/X.CFG]"},
      {"--export csv", "export csv TIERLOG.CFG"},
      {"--export JSON MY.CFG", "export json MY.CFG"},
      {"--export json --period 03-01-94 03-31-94 MY.CFG", "export json 940301-940331 MY.CFG"},
      {"--Export Csv --Period this-month", "export csv this-month TIERLOG.CFG"},
      {"--period 03-01-94 03-31-94 --version", "version"},
      {"--period this-month /?", "help"},
      {"--period",
       "refused: --period needs its first and last day (MM-DD-YY MM-DD-YY), "
       "this-month or last-month"},
      {"--period 03-01-94",
       "refused: --period needs its first and last day (MM-DD-YY MM-DD-YY), "
       "this-month or last-month"},
      {"--period 03-32-94 04-01-94",
       "refused: --period 03-32-94 04-01-94: 03-32-94 is no day MM-DD-YY"},
      {"--period 04-01-94 03-01-94",
       "refused: --period 04-01-94 03-01-94: the first day is after the last"},
      {"--period month MY.CFG", "refused: --period month MY.CFG: month is no day MM-DD-YY"},
      {"--export", "refused: --export needs its form: csv or json"},
      {"--export xml", "refused: --export needs its form: csv or json"},
      {"--export json --period",
       "refused: --period needs its first and last day (MM-DD-YY "
       "MM-DD-YY), this-month or last-month"},
      {"--period this-month --frob", "refused: unknown option --frob"},
      {"--period this-month --export csv",
       "refused: --export must be the first word of the command line"},
      {"MY.CFG --period this-month",
       "refused: --period must be the first word of the command line"},
      {"--period this-month /srv/bbs/X.CFG", "refused alone: " + Path("/srv/bbs/X.CFG")},
      {"MY.CFG --HTML REPORT.TXT", "refused: --HTML must be the first word of the command line"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.tail);
    EXPECT_EQ(Described(ReadCommandLine(c.tail)), c.command);
  }
}

TEST(CommandLine, PathRefusalSaysHowToNameTheFile) {
  struct Case {
    std::string_view word;
    std::string_view refusal;
  };
  constexpr std::string_view kStart =
      "\" cannot name a file here: \"/\" starts a switch (/S, /F or /G); ";
  const Case kCases[] = {
      {"/srv/bbs/Other.cfg",
       "write \"\\srv\\bbs\\Other.cfg\", or run in its directory with -C \"/srv/bbs\" "
       "\"Other.cfg\""},
      {"BS/TIERLOG.CFG",
       "write \"BS\\TIERLOG.CFG\", or run in its directory with -C \"BS\" \"TIERLOG.CFG\""},
      {"/srv/bbs/", "run in its directory with -C \"/srv/bbs\""},
      {"//OTHER.CFG",
       "write \"\\\\OTHER.CFG\", or run in its directory with -C \"/\" \"OTHER.CFG\""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(PathRefusal(c.word), "\"" + std::string(c.word) + std::string(kStart) +
                                       std::string(c.refusal) + "; the run did not start");
  }
}

TEST(CommandLine, SwitchesGiveTheReportTexts) {
  RunOptions none = ReadCommandLine("MY.CFG").options;
  EXPECT_EQ(none.SharingText(), "OFF");
  EXPECT_EQ(none.report.PageEndText(), "");
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(none.report.ColorCode(i), "") << i;
  EXPECT_EQ(none.report.PauseOffText(), "");
  EXPECT_EQ(none.report.PauseOnText(), "");
  EXPECT_EQ(none.report.ClearText(), "");
  EXPECT_EQ(none.report.TabShift(), 0);

  EXPECT_EQ(ReadCommandLine("C:/SYS/X.CFG").options.SharingText(), "ON");
  EXPECT_EQ(ReadCommandLine("/F").options.report.PageEndText(), "\f");

  const ReportOptions report = ReadCommandLine("X /F/G").options.report;
  EXPECT_EQ(report.PageEndText(), "@WAIT@");
  const std::string_view kCodes[] = {"@X03", "@X07", "@X09", "@X0A",
                                     "@X0B", "@X0C", "@X0E", "@X0F"};
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(report.ColorCode(i), kCodes[i]) << i;
  EXPECT_EQ(report.PauseOffText(), "@POFF@");
  EXPECT_EQ(report.PauseOnText(), "@PON@");
  EXPECT_EQ(report.ClearText(), "@CLS@");
  EXPECT_EQ(report.TabShift(), 4);
}

}  // namespace
}  // namespace tierlog
