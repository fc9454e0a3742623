// The run of one report: fixed phases in order, each a call into its own
// module, and the one handler that decides how a failure ends the run.
#include "run/driver.h"

#include <memory>
#include <new>
#include <string>

#include "analysis/caller_log_scanner.h"
#include "analysis/history_file.h"
#include "analysis/subcategory_totals.h"
#include "common/error.h"
#include "common/file_system.h"
#include "common/line_reader.h"
#include "common/program_texts.h"
#include "common/run_state.h"
#include "config/config_reader.h"
#include "config/configuration_check.h"
#include "platform/clock.h"
#include "platform/system_file_system.h"
#include "platform/terminal.h"
#include "report/report.h"
#include "run/command_line.h"
#include "run/console_screen.h"
#include "run/error_log.h"
#include "run/log_list.h"
#include "run/output_guard.h"
#include "run/status_display.h"
#include "run/usage.h"

namespace tierlog {
namespace {

// Everything one run carries from phase to phase.
class Run {
 public:
  Run(std::string_view tail, FileSystem* files, ConsoleScreen* screen)
      : options_(OptionsFromTail(tail)),
        config_name_(ConfigNameFromTail(tail)),
        current_log_(config_name_),
        files_(files),
        screen_(screen) {}

  // Runs the phases; every failure other than a file not found propagates.
  void Phases();

  // Appends a line to the error log. When the log itself cannot be written,
  // the line goes to stderr instead, so that nothing is lost.
  void LogLine(std::string_view body);

 private:
  // Opens `name` for reading as CurrentLog. A file that is not found gets
  // its not-found line and gives nullptr; other failures raise.
  std::unique_ptr<InputFile> OpenForReading(std::string_view name, ReadMode mode);
  void ScanLogs();
  void WriteReportFile(const Totals& totals);

  RunOptions options_;
  std::string config_name_;
  std::string current_log_;
  FileSystem* files_;
  ConsoleScreen* screen_;
  ConfigData config_;
  ScanState scan_;
  HistoryState history_;
  LevelTables tables_;
};

std::unique_ptr<InputFile> Run::OpenForReading(std::string_view name, ReadMode mode) {
  current_log_ = name;
  std::unique_ptr<InputFile> file = files_->OpenForReading(name, mode);
  if (file == nullptr) LogLine(NotFoundBody(current_log_));
  return file;
}

void Run::LogLine(std::string_view body) {
  DateTime now = LocalNow();
  try {
    AppendErrorLogLine(files_, kErrorLogName, now, body);
  } catch (const Error& error) {
    std::string line = ErrorLogLine(now, body);
    line.resize(line.size() - 2);  // without its CR LF
    WriteToStderr("tierlog: the error log " + std::string(kErrorLogName) +
                  " could not be written (error " + std::to_string(error.number()) +
                  "); its line was: " + line + "\n");
  }
}

void Run::Phases() {
  std::unique_ptr<InputFile> config_file = OpenForReading(config_name_, ReadMode::kNormal);
  if (config_file == nullptr) return;
  ReadConfiguration(ReadAllText(config_file.get()), &config_);
  config_file.reset();
  CheckOutputsAreOwnFiles(files_, config_name_, kErrorLogName, config_);

  ReadHistory(config_.history_name, files_, &scan_, &history_, &tables_);
  ScanLogs();

  ShowFinalRow(scan_, screen_);
  if (scan_.first_stamp == kNoCallStamp) {
    ShowAbortRow(screen_);
    LogLine(kAbortBody);
    return;
  }

  WriteHistory(config_.history_name, files_, &scan_, &history_, tables_);
  Totals totals = ComputeTotals(config_, tables_);
  if (totals.total_minutes == 0) {
    ShowNoMinutesEnding(config_.minutes_marker, screen_);
    return;
  }
  if (ShowConfigurationCheck(config_, totals.class_calls[0], screen_)) {
    LogLine(ConfigurationErrorBody(config_name_));
  }
  WriteReportFile(totals);
}

void Run::ScanLogs() {
  ReadMode mode = options_.sharing_text == "ON" ? ReadMode::kShared : ReadMode::kNormal;
  ProgressRow progress(screen_);
  LogListWalker logs(config_.log_list);
  std::string name;
  while (logs.Next(&name)) {
    std::unique_ptr<InputFile> log = OpenForReading(name, mode);
    ShowStatusScreen(options_, config_, history_, config_name_, current_log_, screen_);
    screen_->DrawNow();  // shown before a log that arrives slowly is read
    if (log == nullptr) {
      ShowNotFoundRow(current_log_, screen_);
    } else {
      ScanCallerLog(log.get(), config_.minutes_marker, history_.hist_last_stamp, &scan_, &tables_,
                    &progress);
    }
    screen_->Refresh();
  }
}

void Run::WriteReportFile(const Totals& totals) {
  std::unique_ptr<OutputFile> report = files_->CreateForWriting(config_.report_name);
  // On a failure the new report is abandoned as the stack unwinds, and the
  // old one stays as it was.
  WriteReport(options_, config_, scan_, totals, &tables_, report.get());
  report->Close();
}

}  // namespace

int RunTierlog(std::string_view command_tail) {
  std::string tail = PrepareTail(command_tail);
  if (tail == "--HELP") {
    WriteToStdout(kUsageText);
    return 0;
  }
  if (tail == "--VERSION") {
    WriteToStdout(kVersionBanner);
    return 0;
  }

  std::unique_ptr<FileSystem> files = NewSystemFileSystem();
  ConsoleScreen screen(StdoutIsTerminal());
  Run run(tail, files.get(), &screen);
  // The one handler: a failure anywhere ends the run with its terminal-error
  // line. (A file not found never gets here: the opens report it themselves.)
  try {
    run.Phases();
  } catch (const Error& error) {
    run.LogLine(TerminalErrorBody(error.number(), ""));
  } catch (const std::bad_alloc&) {
    run.LogLine(TerminalErrorBody(static_cast<int>(ErrorCode::kOutOfMemory), ""));
  }
  screen.Finish();
  return 0;
}

}  // namespace tierlog
