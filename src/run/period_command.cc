// The report of a period and the export: the configuration, the history and
// its ledger read, the numbers summed and written to standard output.
#include "run/period_command.h"

#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "analysis/call_day.h"
#include "analysis/period.h"
#include "analysis/subcategory_totals.h"
#include "common/error.h"
#include "export/report_export.h"
#include "report/report.h"
#include "run/dry_run.h"
#include "run/ledger_reading.h"
#include "run/run_end.h"

namespace tierlog {
namespace {

// A stamp as its text "MM-DD-YY (HH:MM)", or as the number where it is none.
std::string StampShown(double stamp) {
  // A stamp packs year, month, day, hour and minute into one number: 9403022358 is shown as
  // 03-02-94 (23:58).
  if (std::optional<StampText> text = StampTextOf(stamp)) return std::string(text->view());
  char digits[32];
  // With no decimals, a stamp that is no date still shows as a whole number; snprintf cuts it to
  // the buffer if it is longer.
  std::snprintf(digits, sizeof digits, "%.0f", stamp);
  return digits;
}

// Collects the bytes a report is written as.
class StringOutput : public ByteSink {
 public:
  // Each call adds to the end, so bytes() is the whole report once WriteReport has returned.
  void Write(std::string_view bytes) override { bytes_.append(bytes); }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// The line of one gap of the ledger in the period.
std::string GapLine(const PeriodGap& gap, std::string_view ledger) {
  const std::string start = "tierlog: the ledger " + Quoted(ledger);
  switch (gap.kind) {
    case PeriodGap::kNoLedger: return start + " holds no run yet";
    case PeriodGap::kBeginsLater:
      return start + " begins after " + StampShown(gap.stamp) +
             ", the history's last call when it was begun: the period's calls before that are "
             "not in these numbers";
    // The two stamps differ in form: run_stamp has a four-digit year, so 199403030415 becomes
    // 03-03-1994 (04:15), while the last call's stamp has two and goes through StampShown.
    case PeriodGap::kEndsEarlier:
      return start + " holds the calls up to its last run, on " + ClockStampText(gap.run_stamp) +
             " (its last call " + StampShown(gap.stamp) +
             "): the period's calls after that are not in these numbers";
    case PeriodGap::kBetweenRuns:
      return start + " lacks the calls after " + StampShown(gap.stamp) + " up to " +
             StampShown(gap.to_stamp) +
             ": runs that did not add to it (an earlier version, or while it was moved away) "
             "moved the history on";
    case PeriodGap::kUndated:
      return start + " holds " + std::to_string(gap.count) + (gap.count == 1 ? " call" : " calls") +
             " of dated lines without a date in digits (day 00-00-00), which no period holds";
  }
  // Each case above returns, so just a kind without a case gets this bare start of a line.
  return start;
}

// One command: what it has read, and how it ends.
class PeriodCommand {
 public:
  // Keeps a reference and a pointer, not copies: the command and the environment must outlive this
  // object.
  PeriodCommand(const Command& command, Environment* env) : command_(command), env_(env) {}

  int Run();

 private:
  // Ends with `status` after the line "tierlog: " `text`.
  int End(int status, const std::string& text) {
    env_->WriteStderr(StderrLine("tierlog: " + text));
    return status;
  }
  // The end of a reading that got no further than `end`.
  int EndOfReading(ReadingEnd end);
  // `tables` are the ledger's sums or the history's counts, as `from_ledger` tells. Of `period`,
  // Run fills in the first and last texts alone.
  int Write(const LevelTables& tables, const ScanState& period, bool from_ledger);

  const Command& command_;
  Environment* env_;
  std::string doing_;  // what is read or written now, for an error's line
  // Filled by ReadLedgerFiles and also used after a reading that stopped early: EndOfReading takes
  // the history's and the ledger's names from it.
  LedgerReading read_;
};

int PeriodCommand::EndOfReading(ReadingEnd end) {
  const std::string& config = command_.config_name;
  const std::string& history = read_.config.history_name;
  switch (end) {
    // Run does not come here after a full reading; the case falls through to the success status
    // below.
    case ReadingEnd::kRead: break;
    case ReadingEnd::kConfigNotFound:
      return End(kExitFailure, "configuration file " + Quoted(config) +
                                   " not found (looked for in " + env_->LookupDirectory(config) +
                                   ")");
    case ReadingEnd::kNoHistory:
      return End(kExitFailure,
                 "the configuration " + Quoted(config) + " names no history (an & item), so " +
                     (command_.period ? "there is no ledger of days" : "there are no counts") +
                     " to take the numbers from");
    // Lack of data rather than a failure, hence the other status: a board whose history has no
    // ledger yet is in order, and its next run begins one.
    case ReadingEnd::kNoLedger:
      return End(kExitNoData, "no ledger " + Quoted(read_.ledger_name) +
                                  " yet: the next run that writes the history " + Quoted(history) +
                                  " begins it");
    case ReadingEnd::kDamaged:
      return End(kExitFailure, LedgerDamage(read_) +
                                   ", which no run writes: move it aside, and the next run "
                                   "begins a new one");
  }
  return kExitSuccess;
}

int PeriodCommand::Write(const LevelTables& tables, const ScanState& period, bool from_ledger) {
  const ConfigData& config = read_.config;
  const HistoryState& history = read_.history;
  // Set before the work starts, because a throw from the calls below skips the rest of Write, and
  // the handlers in Run put these words into their line.
  doing_ = command_.kind == CommandKind::kExport ? "exporting the numbers"
                                                 : "writing the report of the period";
  Totals totals = ComputeTotals(config.level_class, tables);
  // Tested before any output, so standard output stays empty. Minutes decide, not calls: a period
  // whose calls all lasted 0 minutes ends here too.
  if (totals.total_minutes == 0) {
    const std::string where = from_ledger ? "the period " + std::string(period.first_text.view()) +
                                                " to " + std::string(period.last_text.view()) +
                                                " of the ledger " + Quoted(read_.ledger_name)
                                          : "the history " + Quoted(config.history_name);
    return End(kExitNoData, "no minutes in " + where + ": nothing written");
  }
  bool written = false;
  if (command_.kind == CommandKind::kExport) {
    // The history's own span goes along even when the numbers come from the ledger, so an export
    // of one day still tells how far the history reaches.
    ExportPeriod covered{.first_text = period.first_text,
                         .last_text = period.last_text,
                         .from_ledger = from_ledger,
                         .hist_first_text = history.hist_first_text,
                         .hist_last_text = history.hist_last_text,
                         .hist_last_stamp = history.hist_last_stamp};
    // The CSV text brings its own CR LF line ends and is written as bytes.
    if (command_.export_form == ExportForm::kCsv) {
      written = env_->WriteStdoutBytes(ExportCsv(config, tables, totals, covered));
    } else {
      written = env_->WriteStdout(ExportJson(config, tables, totals, covered));
    }
  } else {
    // The report is gathered whole before a byte goes out: ReportOnTerminal needs all of it, and
    // an error while it is laid out leaves standard output untouched.
    StringOutput report;
    // WriteReport takes the tables through a pointer it may write to, while `tables` is const and
    // may be the history's own, so it gets a copy.
    LevelTables folded = tables;
    WriteReport(command_.options.report, config, period, totals, &folded, &report);
    written = env_->StdoutIsTerminal() ? env_->WriteStdoutBytes(ReportOnTerminal(report.bytes()))
                                       : env_->WriteStdoutBytes(report.bytes());
  }
  if (!written) return End(kExitFailure, "standard output could not be written");
  return kExitSuccess;
}

int PeriodCommand::Run() {
  try {
    // The flag says whether a period was asked for. `doing_` is passed by pointer so that an error
    // thrown during the reading can still be named by step.
    const ReadingEnd end = ReadLedgerFiles(command_.config_name, command_.period.has_value(),
                                           env_->Files(), &read_, &doing_);
    if (end != ReadingEnd::kRead) return EndOfReading(end);
    if (!command_.period) {
      // The numbers of the report of the history's counts, as the last run
      // wrote it.
      ScanState period;
      period.first_text = read_.history.hist_first_text;
      period.last_text = read_.history.hist_last_text;
      return Write(read_.history_tables, period, false);
    }
    const DateTime now = env_->LocalNow();
    // Days carry two-digit years (940301 is 03-01-94), so the clock's 1994 is cut to 94 before the
    // day is made.
    const Period period =
        ResolvePeriod(*command_.period, DayOf(now.year % 100, now.month, now.day), read_.blocks);
    doing_ = "adding up the period";
    const LevelTables sums = SumPeriod(read_.blocks, period);
    // Carries just the bounds of the period as texts, for the headings and messages; the numbers
    // travel in `sums`.
    ScanState named;
    named.first_text = period.first_text;
    named.last_text = period.last_text;
    const int status = Write(sums, named, true);
    // Gap lines qualify numbers that were written. When Write has ended otherwise, its own line is
    // the one cause told, and its status stands.
    if (status != kExitSuccess) return status;
    const std::vector<PeriodGap> gaps = FindPeriodGaps(read_.blocks, period);
    for (const PeriodGap& gap : gaps) {
      env_->WriteStderr(StderrLine(GapLine(gap, read_.ledger_name)));
    }
    // With a gap the numbers are already on standard output; the status tells a script that they
    // do not cover the whole period.
    return gaps.empty() ? kExitSuccess : kExitNeedsAction;
  } catch (const Error& error) {
    return End(kExitFailure, ErrorWords(error.code()) + " " + doing_ + "; nothing written");
  } catch (const std::bad_alloc&) {
    // Running out of memory arrives as a standard exception, not an Error, and is put into the
    // same words as the program's own out-of-memory code.
    return End(kExitFailure,
               ErrorWords(ErrorCode::kOutOfMemory) + " " + doing_ + "; nothing written");
  }
}

}  // namespace

int RunPeriodCommand(const Command& command, Environment* env) {
  // The temporary lives until Run has returned, so what it read is released before the status
  // reaches the caller.
  return PeriodCommand(command, env).Run();
}

}  // namespace tierlog
