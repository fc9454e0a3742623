// The report of a period and the export: the configuration, the history and
// its ledger read, the numbers summed and written to standard output.
#include "run/period_command.h"

#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "analysis/call_day.h"
#include "analysis/history_file.h"
#include "analysis/ledger.h"
#include "analysis/period.h"
#include "analysis/subcategory_totals.h"
#include "common/error.h"
#include "common/line_reader.h"
#include "config/config_reader.h"
#include "export/report_export.h"
#include "report/report.h"
#include "run/dry_run.h"
#include "run/run_end.h"

namespace tierlog {
namespace {

// A name as the lines show it: in double quotes, so that a blank shows.
std::string Quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

// A stamp as its text "MM-DD-YY (HH:MM)", or as the number where it is none.
std::string StampShown(double stamp) {
  if (std::optional<StampText> text = StampTextOf(stamp)) return std::string(text->view());
  char digits[32];
  std::snprintf(digits, sizeof digits, "%.0f", stamp);
  return digits;
}

// Collects the bytes a report is written as.
class StringOutput : public ByteSink {
 public:
  void Write(std::string_view bytes) override { bytes_.append(bytes); }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// Every byte of a file, as it stands (the ledger: no Ctrl-Z ends it).
std::string ReadAllBytes(InputFile* file) {
  std::string bytes;
  char piece[1 << 16];
  for (size_t count; (count = file->Read(piece, sizeof piece)) > 0;) bytes.append(piece, count);
  return bytes;
}

// The line of one gap of the ledger in the period.
std::string GapLine(const PeriodGap& gap, std::string_view ledger) {
  const std::string start = "tierlog: the ledger " + Quoted(ledger);
  switch (gap.kind) {
    case PeriodGap::kNoLedger: return start + " holds no run yet";
    case PeriodGap::kBeginsLater:
      return start + " begins after " + StampShown(gap.stamp) +
             ", the history's last call when it was begun: the period's calls before that are "
             "not in these numbers";
    case PeriodGap::kEndsEarlier:
      return start + " holds the calls up to its last run, on " + StampShown(gap.run_stamp) +
             " (its last call " + StampShown(gap.stamp) +
             "): the period's calls after that are not in these numbers";
    case PeriodGap::kBetweenRuns:
      return start + " lacks the calls after " + StampShown(gap.stamp) + " up to " +
             StampShown(gap.to_stamp) +
             ": runs that did not add to it (an earlier version, or while it was moved away) "
             "moved the history on";
    case PeriodGap::kUndated:
      return start + " holds " + std::to_string(gap.count) +
             (gap.count == 1 ? " call" : " calls") +
             " of dated lines without a date in digits (day 00-00-00), which no period holds";
  }
  return start;
}

// One command: what it has read so far, and how it ends.
class PeriodCommand {
 public:
  PeriodCommand(const Command& command, Environment* env)
      : command_(command), env_(env), files_(env->Files()) {}

  int Run();

 private:
  // Ends with `status` after the line `text` (the start "tierlog: " given).
  int End(int status, const std::string& text) {
    env_->WriteStderr(StderrLine("tierlog: " + text));
    return status;
  }
  // Reads the configuration; false when that ended the command, with
  // *status set.
  bool ReadConfig(int* status);
  // Reads the ledger's blocks that the history holds; false as above.
  bool ReadLedgerBlocks(int* status);
  int Write(const LevelTables& tables, const ScanState& period, bool from_ledger);

  const Command& command_;
  Environment* env_;
  FileSystem* files_;
  std::string doing_;  // what is read or written now, for an error's line
  ConfigData config_;
  ScanState scan_;
  HistoryState history_;
  LevelTables history_tables_;
  std::string ledger_name_;
  std::vector<LedgerBlock> blocks_;
};

bool PeriodCommand::ReadConfig(int* status) {
  const std::string& name = command_.config_name;
  doing_ = "opening configuration file " + Quoted(name);
  std::unique_ptr<InputFile> file = files_->OpenForReading(name, ReadMode::kNormal);
  if (file == nullptr) {
    *status = End(kExitFailure, "configuration file " + Quoted(name) + " not found (looked for in " +
                                    env_->LookupDirectory(name) + ")");
    return false;
  }
  doing_ = "reading configuration file " + Quoted(name);
  const std::string text = ReadAllText(file.get());
  file.reset();
  int64_t line = 0;
  try {
    ReadConfiguration(text, &config_, &line);
  } catch (const Error&) {
    if (line > 0) doing_ += ", line " + std::to_string(line);
    throw;
  }
  if (config_.history_name.empty()) {
    *status = End(kExitFailure,
                  "the configuration " + Quoted(name) + " names no history (an & item), so " +
                      (command_.period ? "there is no ledger of days" : "there are no counts") +
                      " to take the numbers from");
    return false;
  }
  return true;
}

bool PeriodCommand::ReadLedgerBlocks(int* status) {
  ledger_name_ = LedgerName(config_.history_name);
  doing_ = "opening ledger " + Quoted(ledger_name_);
  std::unique_ptr<InputFile> file = files_->OpenForReading(ledger_name_, ReadMode::kShared);
  if (file == nullptr) {
    *status = End(kExitNoData, "no ledger " + Quoted(ledger_name_) +
                                   " yet: the next run that writes the history " +
                                   Quoted(config_.history_name) + " begins it");
    return false;
  }
  doing_ = "reading ledger " + Quoted(ledger_name_);
  const LedgerContents contents = ReadLedger(ReadAllBytes(file.get()));
  const LedgerJudgement judged = JudgeLedger(contents, history_.hist_last_stamp);
  if (judged.damaged) {
    *status = End(kExitFailure, "the ledger " + Quoted(ledger_name_) + " is damaged at line " +
                                    std::to_string(judged.line) + " (" + judged.fault +
                                    "), which no run writes: move it aside, and the next run "
                                    "begins a new one");
    return false;
  }
  blocks_.assign(contents.blocks.begin(), contents.blocks.begin() +
                                              static_cast<std::ptrdiff_t>(judged.reached));
  return true;
}

int PeriodCommand::Write(const LevelTables& tables, const ScanState& period, bool from_ledger) {
  doing_ = command_.kind == CommandKind::kExport ? "exporting the numbers"
                                                 : "writing the report of the period";
  Totals totals = ComputeTotals(config_.level_class, tables);
  if (totals.total_minutes == 0) {
    const std::string where =
        from_ledger ? "the period " + std::string(period.first_text.view()) + " to " +
                          std::string(period.last_text.view()) + " of the ledger " +
                          Quoted(ledger_name_)
                    : "the history " + Quoted(config_.history_name);
    return End(kExitNoData, "no minutes in " + where + ": nothing written");
  }
  bool written = false;
  if (command_.kind == CommandKind::kExport) {
    ExportPeriod covered{.first_text = period.first_text,
                         .last_text = period.last_text,
                         .from_ledger = from_ledger,
                         .hist_first_text = history_.hist_first_text,
                         .hist_last_text = history_.hist_last_text,
                         .hist_last_stamp = history_.hist_last_stamp};
    if (command_.export_form == ExportForm::kCsv) {
      written = env_->WriteStdoutBytes(ExportCsv(config_, tables, totals, covered));
    } else {
      written = env_->WriteStdout(ExportJson(config_, tables, totals, covered));
    }
  } else {
    StringOutput report;
    LevelTables folded = tables;
    WriteReport(command_.options.report, config_, period, totals, &folded, &report);
    written = env_->StdoutIsTerminal() ? env_->WriteStdoutBytes(ReportOnTerminal(report.bytes()))
                                       : env_->WriteStdoutBytes(report.bytes());
  }
  if (!written) return End(kExitFailure, "standard output could not be written");
  return kExitSuccess;
}

int PeriodCommand::Run() {
  int status = kExitSuccess;
  try {
    if (!ReadConfig(&status)) return status;
    doing_ = "reading history " + Quoted(config_.history_name);
    ReadHistory(config_.history_name, files_, &scan_, &history_, &history_tables_);
    if (!command_.period) {
      // The numbers of the report of the history's counts, as the last run
      // wrote it.
      ScanState period;
      period.first_text = history_.hist_first_text;
      period.last_text = history_.hist_last_text;
      return Write(history_tables_, period, false);
    }
    if (!ReadLedgerBlocks(&status)) return status;
    const DateTime now = env_->LocalNow();
    const Period period =
        ResolvePeriod(*command_.period, DayOf(now.year % 100, now.month, now.day), blocks_);
    doing_ = "adding up the period";
    const LevelTables sums = SumPeriod(blocks_, period);
    ScanState named;
    named.first_text = period.first_text;
    named.last_text = period.last_text;
    status = Write(sums, named, true);
    if (status != kExitSuccess) return status;
    const std::vector<PeriodGap> gaps = FindPeriodGaps(blocks_, period);
    for (const PeriodGap& gap : gaps) env_->WriteStderr(StderrLine(GapLine(gap, ledger_name_)));
    return gaps.empty() ? kExitSuccess : kExitLogsMissing;
  } catch (const Error& error) {
    return End(kExitFailure, ErrorWords(error.code()) + " " + doing_ + "; nothing written");
  } catch (const std::bad_alloc&) {
    return End(kExitFailure, ErrorWords(ErrorCode::kOutOfMemory) + " " + doing_ + "; nothing written");
  }
}

}  // namespace

int RunPeriodCommand(const Command& command, Environment* env) {
  return PeriodCommand(command, env).Run();
}

}  // namespace tierlog
