// The command line, read once into the Command that says what the program
// does: a report run (with its switches /S, /F and /G and its configuration
// file name), a dry run, the report of a period, the export of the report's
// numbers, a display command, the help, the version, or the refusal of a
// word that is no option here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/period.h"
#include "report/report_options.h"

namespace tierlog {

// The switches of the command line, set once at start-up.
struct RunOptions {
  bool sharing = false;  // /S: the caller logs are opened in a deny-none sharing mode
  ReportOptions report;  // /F and /G

  // SharingText: "ON" with /S, else "OFF".
  std::string_view SharingText() const { return sharing ? "ON" : "OFF"; }
};

// What a command line asks for.
enum class CommandKind {
  kReport,   // a report run
  kDryRun,   // a report run that touches no file (run/dry_run.h)
  kPeriod,   // --period: the report of a period from the ledger, on standard output
  kExport,   // --export: the report's numbers as data, on standard output
  kView,     // --view: a display file shown on standard output
  kHtml,     // --html: a display file written as a web page
  kHelp,     // --help, -h, -?, /?
  kVersion,  // --version
  kRefused,  // a word that looks like an option and is none here
};

// The forms of --export.
enum class ExportForm { kCsv, kJson };

struct Command {
  CommandKind kind = CommandKind::kReport;
  // The directories of "-C DIR" and "--directory=DIR", as typed and in
  // order: the command runs as if started in the last, each one found from
  // the one before (kHelp and kVersion look at none).
  std::vector<std::string> directories;
  // kReport, kDryRun, kPeriod and kExport: the switches found anywhere in
  // the tail (after the words of --period and --export), and the
  // configuration file name (ConfigName).
  RunOptions options;
  std::string config_name;
  // kPeriod, and kExport with --period: the period asked for.
  std::optional<PeriodRequest> period;
  // kExport: its form.
  ExportForm export_form = ExportForm::kCsv;
  // The same commands: the first word as typed where ConfigName was cut
  // from it at a "/" ("BS/TIERLOG.CFG" for BS); empty otherwise. Where
  // ConfigName is a directory, the word was written as a path: the run is
  // refused with PathRefusal(cut_word) before anything is touched.
  std::string cut_word;
  // kView and kHtml: the words after the option, as typed (the command
  // needs exactly one).
  std::vector<std::string> names;
  // kRefused: what standard error is told, the word as typed in it, such as
  // "unknown option --frob", and whether the short usage follows it.
  std::string refusal;
  bool usage_follows = false;
};

// Reads the command tail as the system gives it: the words after the
// program's name, joined with single blanks. The tail ends at a CR or NUL;
// leading blanks are skipped; words are separated by blanks. Every option
// word is matched in any case (the table in command_line.cc):
// - "/?" anywhere, even inside a word, and "--help" as any word: the help,
//   whatever else the tail holds;
// - as the first words, in any order: "--dry-run", a dry run; "-C DIR",
//   "--directory=DIR" or "--directory DIR", DIR taken as typed (a missing
//   or empty DIR is refused). These leading words are no part of the
//   command's own tail;
// - as the first word after them: "-h" and "-?" the help; "--view" and
//   "--html" a display command, the rest of the tail its names;
//   "--period" the report of a period: the next word "this-month" or
//   "last-month", or the next two its first and last day MM-DD-YY;
//   "--export" followed by "csv" or "json", then perhaps by "--period" and
//   its words: the export. The rest of the tail is read for the
//   configuration name and the switches as a report run's is; a word
//   "--dry-run" in it changes nothing, as neither command writes a file.
//   A missing or wrong word of either is refused;
// - "--version" as any word: the version; "--dry-run" as any word of a
//   report run's tail: a dry run;
// - any other first word that begins with "-", any word that begins with
//   "--", and -C or --directory after the first words, is refused, the
//   first of them in the tail; a single "-" word after the first is passed
//   over.
// In a report run the upper-cased tail (a to z only) gives the switches,
// each found anywhere: "/S" sharing, "/F" a form feed at page ends, "/G"
// graphics, whose page ends are "@WAIT@" with or without /F. ConfigName is
// the tail up to its first "/" and then up to its first blank;
// "TIERLOG.CFG" when that leaves nothing or the tail begins with "/". A
// word that begins with "/" and holds another "/", where a part between the
// "/" is more than a switch letter (/SRV/BBS/MY.CFG; not /S/G, nor //G), can
// only be a path written with "/": the run is refused with PathRefusal(word).
Command ReadCommandLine(std::string_view tail);

// The refusal of `word`, written as a path with "/", where a "/" starts a
// switch: it says so, and how to name the file instead (with "\", or in
// its directory with -C).
std::string PathRefusal(std::string_view word);

}  // namespace tierlog
