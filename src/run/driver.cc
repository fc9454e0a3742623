// The run of one report: fixed phases in order, each a call into its own
// module, and the one handler that decides how a failure ends the run.
#include "run/driver.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "analysis/chunk_threads.h"
#include "analysis/day_tally.h"
#include "analysis/history_file.h"
#include "analysis/ledger.h"
#include "analysis/log_file_scan.h"
#include "analysis/scan_state.h"
#include "analysis/stamp_time.h"
#include "analysis/subcategory_totals.h"
#include "common/byte_kernels.h"
#include "common/byte_stream.h"
#include "common/error.h"
#include "common/file_system.h"
#include "common/line_reader.h"
#include "common/program_texts.h"
#include "config/config_data.h"
#include "config/config_reader.h"
#include "console/console_screen.h"
#include "platform/environment.h"
#include "platform/lookup_directory.h"
#include "report/report.h"
#include "run/command_line.h"
#include "run/display_command.h"
#include "run/dry_run.h"
#include "run/error_log.h"
#include "run/log_list.h"
#include "run/output_guard.h"
#include "run/period_command.h"
#include "run/run_end.h"
#include "run/status_display.h"
#include "run/usage.h"

namespace tierlog {
namespace {

// The run's local time as a bound for the stamps of the logs and the history.
ClockBound ClockOf(const DateTime& now) {
  return ClockBound({now.year, now.month, now.day, now.hour, now.minute});
}

// Everything one run carries from phase to phase.
class Run {
 public:
  Run(const Command& command, Environment* env, ConsoleScreen* screen)
      : options_(command.options),
        config_name_(command.config_name),
        current_log_(config_name_),
        env_(env),
        files_(env->Files()),
        screen_(screen),
        dry_run_(command.kind == CommandKind::kDryRun),
        clock_(ClockOf(env->LocalNow())) {}

  // Runs the phases and says how the run ended; every failure other than a
  // file not found propagates, with step_ telling where it struck.
  RunEnd Phases();

  // Appends a line to the error log. When the log itself cannot be written,
  // the line goes to stderr instead, so that nothing is lost. Returns whether
  // the error log took it.
  bool LogLine(std::string_view body);

  // Makes the lines the run appended to the error log last: one sync at the
  // end of the run. On a failure it says so on stderr. Returns whether the
  // lines are on the disk.
  bool SyncErrorLog();

  // The facts of the stderr line for `end`; `error` for a terminal error.
  EndFacts Facts(RunEnd end, ErrorCode error) const;

 private:
  // Opens `name` for reading as CurrentLog. A file that is not found gets
  // its not-found line and gives nullptr; other failures raise.
  std::unique_ptr<InputFile> OpenForReading(std::string_view name, ReadMode mode);
  // Ends the run before anything is written when a name leads where the
  // run must not write: Error(55) when the report, the history or the error
  // log leads to another file of the run or a caller log to the lock file
  // (clash_), Error(75) when the way to the report, the history or the error
  // log goes through a link a write does not follow (refused_link_).
  void CheckNames();
  // The names of the files the run reads and writes: the configuration, the
  // caller logs, the history and the report.
  std::vector<std::string> RunFiles() const;
  // Takes the lock of the history and the report, waiting for another run
  // that holds it; raises 70 when the wait is over first, 75 when a lock file
  // cannot be used.
  void LockOutputs();
  void ScanLogs();
  // A caller log opened, and its scan begun, before its turn.
  struct LogAhead {
    size_t place = 0;  // in the list
    std::unique_ptr<InputFile> file;
    std::unique_ptr<BegunLogScan> scan;  // after the file: goes first
  };
  // What the scans of the logs share.
  struct LogLoop {
    std::vector<ListedLog> listed;
    ReadMode mode;
    ChunkThreads* threads;
    std::optional<LogAhead> ahead;

    // The place of the first log after `place` that is read (one of no file
    // read before), or listed.size().
    size_t NextRead(size_t place) const;
  };
  // Begins the scan of `file`, the log at `place` of the list; once its
  // chunks are all handed to the threads, the next log read, if any, is
  // opened and its scan begun into loop->ahead (OpenAhead).
  std::unique_ptr<BegunLogScan> BeginScan(InputFile* file, size_t place, LogLoop* loop);
  // Opens the log at `place` before its turn and begins its scan, so that the
  // threads take its chunks while the log before it is merged. What fails is
  // left for its turn, where the log is opened as ever: a log not found gets
  // its line there, and an open that fails ends the run there. Only a log
  // that opened is kept; nothing else of the run is touched.
  void OpenAhead(size_t place, LogLoop* loop) noexcept;
  // The notices of the logs once the run goes on past them: those not
  // found, and those that gave no call where the others did.
  void NoteLogs();
  // Appends this run's block to the ledger of the history, on the disk
  // before the history moves on; a damaged ledger gets a notice instead.
  // Then the notices of the logs its last block does not list as read.
  void AddToLedger();
  // The notices of what the scan of the log `name` found: text after its
  // end-of-file mark, a line stamped ahead of the clock, a line set back.
  void NoteLogFacts(const std::string& name, const LogFacts& facts);
  // The notices of logs that held calls and counted none, all stamped
  // before the history's stamp, while others counted new ones.
  void NoteLogsThatAddNothing();
  // The notices of the logs read that `logs_read`, the logs the history has
  // read as its ledger lists them, does not hold, whose first dated line is
  // at or before the history's stamp: the history passed over their calls
  // up to it, as if it had read them. One line with that of a log that
  // added nothing, where the log has both.
  void NoteLogsNewToHistory(const std::vector<std::string>& logs_read);
  // The notice of calls counted this run without a single minutes line.
  void NoteCallsWithoutMinutes();
  void WriteReportFile(const Totals& totals);

  RunOptions options_;
  std::string config_name_;
  std::string current_log_;
  Environment* env_;
  FileSystem* files_;
  ConsoleScreen* screen_;
  const bool dry_run_;
  const ClockBound clock_;      // the run's local time and the hour a node's clock may be ahead
  bool history_ahead_ = false;  // the history's stamp is beyond clock_
  ConfigData config_;
  ScanState scan_;
  HistoryState history_;
  LevelTables tables_;
  LevelTables history_tables_;               // as the history gave them, before the logs
  DayTally days_;                            // what the logs gave per day, for the ledger
  std::unique_ptr<OutputLock> output_lock_;  // held to the end of the run
  RunStep step_ = RunStep::kConfigOpen;      // what the run is doing now
  bool last_line_logged_ = true;
  // What the stderr line may need to say besides the step.
  std::string config_directory_;    // where a configuration not found was looked for
  bool config_line_feeds_ = false;  // its first line runs past an LF
  int64_t config_error_line_ = 0;   // the line of the item that failed
  OutputClash clash_;
  std::string ledger_name_;  // the history's ledger; empty without a history
  std::optional<RefusedLink> refused_link_;
  // The error log is one of the files the checks refused: it takes no line.
  bool error_log_refused_ = false;
  std::vector<LogOutcome> logs_;        // each file of the list once, in list order
  std::set<std::string> seen_missing_;  // the names of the list not found
  std::vector<Notice> notices_;         // what the sysop must act on, as found
};

std::unique_ptr<InputFile> Run::OpenForReading(std::string_view name, ReadMode mode) {
  current_log_ = name;
  std::unique_ptr<InputFile> file = files_->OpenForReading(name, mode);
  if (file == nullptr) LogLine(NotFoundBody(current_log_));
  return file;
}

// "tierlog: the error log TIERLOG.ERR could not be ", `what`, the error.
std::string ErrorLogFailure(std::string_view what, const Error& error) {
  return "tierlog: the error log " + std::string(kErrorLogName) + " could not be " +
         std::string(what) + " (" + ErrorWords(error.code()) + ")";
}

bool Run::LogLine(std::string_view body) {
  DateTime now = env_->LocalNow();
  try {
    if (error_log_refused_) {
      Raise(clash_.TouchesErrorLog() ? ErrorCode::kFileAlreadyOpen
                                     : ErrorCode::kPathFileAccessError);
    }
    AppendErrorLogLine(files_, kErrorLogName, now, body);
    last_line_logged_ = true;
  } catch (const Error& error) {
    std::string line = ErrorLogLine(now, body);
    line.resize(line.size() - 2);  // without its CR LF
    env_->WriteStderr(StderrLine(ErrorLogFailure("written", error) + "; its line was: " + line));
    last_line_logged_ = false;
  }
  return last_line_logged_;
}

bool Run::SyncErrorLog() {
  try {
    files_->SyncAppendedFiles();
    return true;
  } catch (const Error& error) {
    env_->WriteStderr(
        StderrLine(ErrorLogFailure("synced", error) + "; its lines may not last a power failure"));
    return false;
  }
}

EndFacts Run::Facts(RunEnd end, ErrorCode error) const {
  EndFacts facts;
  facts.end = end;
  facts.step = step_;
  facts.error = error;
  switch (step_) {
    case RunStep::kConfigOpen:
    case RunStep::kConfigRead:
    case RunStep::kLogOpen:
    case RunStep::kLogRead: facts.file = current_log_; break;
    case RunStep::kOutputLock:
      facts.file = config_.history_name.empty() ? config_.report_name : config_.history_name;
      if (output_lock_ != nullptr) facts.unusable_lock = output_lock_->Unusable();
      break;
    case RunStep::kErrorLogCheck: facts.file = kErrorLogName; break;
    case RunStep::kLogCheck: facts.file = clash_.output_name; break;
    case RunStep::kLedgerCheck:
    case RunStep::kLedgerWrite: facts.file = ledger_name_; break;
    case RunStep::kHistoryCheck:
    case RunStep::kHistoryRead:
    case RunStep::kHistoryWrite: facts.file = config_.history_name; break;
    case RunStep::kReportCheck:
    case RunStep::kReportCreate:
    case RunStep::kReportWrite: facts.file = config_.report_name; break;
    case RunStep::kTotals:
    case RunStep::kConfigCheck: break;
  }
  if (step_ == RunStep::kConfigRead) facts.line = config_error_line_;
  if (step_ == RunStep::kLogRead) facts.line = scan_.error_line;
  facts.history_name = config_.history_name;
  facts.logged = last_line_logged_;
  facts.minutes_marker = config_.minutes_marker;
  facts.directory = config_directory_;
  facts.logs = logs_;
  if (clash_.output != ClashingOutput::kNone) facts.clash = &clash_;
  if (refused_link_) facts.refused_link = &*refused_link_;
  facts.config_name = config_name_;
  facts.config_line_feeds = config_line_feeds_;
  facts.notices = notices_;
  facts.dry_run = dry_run_;
  facts.names_have_drives = kNamesHaveDrives;
  return facts;
}

RunEnd Run::Phases() {
  // The error log must not be the configuration even where that is not
  // there yet: its not-found line would make it.
  CheckNames();
  std::unique_ptr<InputFile> config_file = OpenForReading(config_name_, ReadMode::kNormal);
  if (config_file == nullptr) {
    config_directory_ = env_->LookupDirectory(config_name_);
    return RunEnd::kConfigNotFound;
  }
  step_ = RunStep::kConfigRead;
  std::string config_text = ReadAllText(config_file.get());
  config_file.reset();
  config_line_feeds_ = SplitFirstLine(config_text).line.find('\n') != std::string_view::npos;
  ReadConfiguration(config_text, &config_, &config_error_line_);
  // Nothing is written, not even the history created, when an output would
  // take the place of an input.
  CheckNames();

  step_ = RunStep::kOutputLock;
  LockOutputs();
  step_ = RunStep::kHistoryRead;
  ReadHistory(config_.history_name, files_, &scan_, &history_, &tables_);
  history_tables_ = tables_;
  // With a ledger, the days of what the run counts, from the history's counts on.
  if (!ledger_name_.empty()) {
    scan_.days = &days_;
    scan_.day_start = tables_;
  }
  if (history_.damage.Any()) {
    notices_.push_back({.kind = NoticeKind::kHistoryDamaged, .damage = history_.damage});
  }
  // A history stamped ahead of the clock passes every call over as held
  // until the clock catches up.
  history_ahead_ = history_.hist_last_stamp > 0 && clock_.IsAhead(history_.hist_last_stamp);
  if (history_ahead_) {
    notices_.push_back({.kind = NoticeKind::kHistoryAfterClock,
                        .history_stamp = history_.hist_last_text,
                        .clock = clock_.clock_text()});
  }
  ScanLogs();
  // The day of the last call counted ends with the logs.
  if (scan_.days != nullptr) CreditDay(scan_.call.day, tables_, &scan_);

  ShowFinalRow(scan_, screen_);
  if (scan_.first_stamp == kNoCallStamp) {
    ShowAbortRow(screen_);
    LogLine(kAbortBody);
    return RunEnd::kNothingProcessed;
  }
  NoteLogs();
  NoteLogsThatAddNothing();

  step_ = RunStep::kHistoryWrite;
  // A history that cannot be written is refused before the ledger is
  // touched, as it is before anything else is.
  if (!config_.history_name.empty()) files_->CheckForWriting(config_.history_name);
  AddToLedger();
  step_ = RunStep::kHistoryWrite;
  const StampText logs_end = scan_.last_text;
  // Logs that end before a history stamped ahead of the clock are what
  // that notice says.
  if (WriteHistory(config_.history_name, files_, &scan_, &history_, tables_) && !history_ahead_) {
    notices_.push_back({.kind = NoticeKind::kLogsBeforeHistory,
                        .stamp = logs_end,
                        .history_stamp = history_.hist_last_text});
  }
  step_ = RunStep::kTotals;
  Totals totals = ComputeTotals(config_.level_class, tables_);
  if (totals.total_minutes == 0) {
    ShowNoMinutesEnding(config_.minutes_marker, screen_);
    return RunEnd::kNoMinutes;
  }
  NoteCallsWithoutMinutes();
  step_ = RunStep::kConfigCheck;
  // Calls at undefined levels (ClassCalls[0]) are only shown; a ConfigState
  // above 0 is logged too.
  ShowConfigurationCheck(totals.class_calls[0] > 0, config_.config_state, screen_);
  if (config_.config_state != ConfigState::kSound) LogLine(ConfigurationErrorBody(config_name_));
  WriteReportFile(totals);
  return RunEnd::kReportWritten;
}

void Run::AddToLedger() {
  if (ledger_name_.empty()) return;
  step_ = RunStep::kLedgerWrite;
  LedgerBlock block;  // its end row
  block.from_stamp = history_.hist_last_stamp;
  block.to_stamp = KeepsHistoryStamp(history_, scan_) ? history_.hist_last_stamp : scan_.last_stamp;
  const DateTime now = env_->LocalNow();
  block.run_stamp = ClockStamp(now.year, now.month, now.day, now.hour, now.minute);
  for (const LogOutcome& log : logs_) {
    if (log.found) block.logs_read.push_back(log.name);
  }
  // A day's count beyond the rows' range stops the run before the ledger is
  // touched.
  days_.CheckRanges();
  LedgerJudgement judged;
  if (dry_run_) {
    // A dry run writes no ledger; it only tells what the real run would.
    judged = JudgeLedgerFile(ledger_name_, history_.hist_last_stamp, files_);
  } else {
    // The rows go out as they are made from the days.
    LedgerAppend append(ledger_name_, history_.hist_last_stamp, files_);
    if (!append.judgement().damaged) {
      days_.ForEachDay([&append](const DayCounts& day) { append.AddDay(day); });
    }
    append.End(std::move(block));
    judged = append.judgement();
  }
  days_ = DayTally();  // its room
  if (judged.damaged) {
    notices_.push_back({.kind = NoticeKind::kLedgerDamaged,
                        .file = ledger_name_,
                        .count = judged.line,
                        .fault = judged.fault});
  }
  // A ledger begun by this run knows no list: it holds this run's.
  if (judged.logs_read) NoteLogsNewToHistory(*judged.logs_read);
}

void Run::NoteLogsNewToHistory(const std::vector<std::string>& logs_read) {
  // A history begun by this run passed nothing over.
  const double held = history_.hist_last_stamp;
  if (!(held > 0)) return;
  for (const LogOutcome& log : logs_) {
    if (!log.found || !log.dated || log.first > held || LogsReadHold(logs_read, log.name)) {
      continue;
    }
    const auto adds_nothing = std::find_if(notices_.begin(), notices_.end(), [&](const Notice& n) {
      return n.kind == NoticeKind::kLogAddsNothing && n.file == log.name;
    });
    if (adds_nothing != notices_.end()) {
      adds_nothing->kind = NoticeKind::kLogNewToHistory;
      adds_nothing->adds_nothing = true;
      adds_nothing->newest = adds_nothing->stamp;
      adds_nothing->stamp = log.first_text;
      continue;
    }
    notices_.push_back({.kind = NoticeKind::kLogNewToHistory,
                        .file = log.name,
                        .stamp = log.first_text,
                        .history_stamp = history_.hist_last_text});
  }
}

void Run::NoteLogs() {
  if (std::any_of(logs_.begin(), logs_.end(), [](const LogOutcome& log) { return !log.found; })) {
    notices_.push_back({.kind = NoticeKind::kLogsNotFound});
  }
  // A log emptied by a rotation gives no call and needs no word.
  for (const LogOutcome& log : logs_) {
    if (log.found && log.held_text && (!log.dated || log.line_feeds_only)) {
      notices_.push_back({.kind = NoticeKind::kLogWithoutCalls,
                          .file = log.name,
                          .line_feeds_only = log.line_feeds_only});
    }
  }
}

void Run::NoteLogFacts(const std::string& name, const LogFacts& facts) {
  if (facts.text_after_end_mark) {
    notices_.push_back(
        {.kind = NoticeKind::kTextAfterEndMark, .file = name, .count = facts.after_end_mark});
  }
  if (facts.ahead.line != 0) {
    notices_.push_back({.kind = NoticeKind::kStampAfterClock,
                        .file = name,
                        .line = facts.ahead.line,
                        .stamp = facts.ahead.text,
                        .clock = clock_.clock_text()});
  }
  if (facts.set_back.line != 0) {
    notices_.push_back({.kind = NoticeKind::kStampBeforeNewest,
                        .file = name,
                        .line = facts.set_back.line,
                        .stamp = facts.set_back.text,
                        .newest = facts.set_back_newest_text,
                        .across_century = !clock_.MoreThanAnHourBefore(facts.set_back.stamp,
                                                                       facts.set_back_newest)});
  }
}

void Run::NoteLogsThatAddNothing() {
  // Without history data every call after the run's first counts; with a
  // history ahead of the clock, that notice says why nothing counts.
  const double held = history_.hist_last_stamp;
  if (!(held > 0) || history_ahead_) return;
  const auto counted = [held](const LogOutcome& log) { return log.dated && log.newest > held; };
  if (std::none_of(logs_.begin(), logs_.end(), counted)) return;
  // A log whose newest call is the history's latest held that call: it is
  // one the history counted, or one of the same minute.
  for (const LogOutcome& log : logs_) {
    if (log.dated && log.newest < held) {
      notices_.push_back({.kind = NoticeKind::kLogAddsNothing,
                          .file = log.name,
                          .stamp = log.newest_text,
                          .history_stamp = history_.hist_last_text});
    }
  }
}

void Run::NoteCallsWithoutMinutes() {
  if (scan_.minutes_lines > 0) return;
  // Aborted log-ins (level 0) have no minutes line; a call at a level has.
  int64_t calls = 0;
  for (size_t level = 1; level < kLevelCount; ++level) {
    calls += int64_t{tables_.level_calls[level]} - history_tables_.level_calls[level];
  }
  if (calls > 0) notices_.push_back({.kind = NoticeKind::kCallsWithoutMinutes, .count = calls});
}

void Run::CheckNames() {
  const RunStep step = step_;
  struct Output {
    std::string_view name;
    RunStep check;
  };
  ledger_name_ = config_.history_name.empty() ? "" : LedgerName(config_.history_name);
  const Output outputs[] = {{config_.report_name, RunStep::kReportCheck},
                            {config_.history_name, RunStep::kHistoryCheck},
                            {ledger_name_, RunStep::kLedgerCheck},
                            {kErrorLogName, RunStep::kErrorLogCheck}};
  for (const Output& output : outputs) {
    if (output.name.empty()) continue;
    refused_link_ = files_->FindRefusedLink(output.name);
    if (!refused_link_) continue;
    step_ = output.check;
    error_log_refused_ = output.check == RunStep::kErrorLogCheck;
    Raise(ErrorCode::kPathFileAccessError);
  }
  clash_ = FindOutputClash(files_, config_name_, kErrorLogName, config_);
  switch (clash_.output) {
    case ClashingOutput::kNone: step_ = step; return;
    case ClashingOutput::kReport: step_ = RunStep::kReportCheck; break;
    case ClashingOutput::kHistory: step_ = RunStep::kHistoryCheck; break;
    case ClashingOutput::kLedger: step_ = RunStep::kLedgerCheck; break;
    case ClashingOutput::kErrorLog: step_ = RunStep::kErrorLogCheck; break;
    case ClashingOutput::kCallerLog: step_ = RunStep::kLogCheck; break;
  }
  error_log_refused_ = clash_.TouchesErrorLog();
  Raise(ErrorCode::kFileAlreadyOpen);
}

std::vector<std::string> Run::RunFiles() const {
  std::vector<std::string> names = {config_name_, config_.report_name};
  if (!config_.history_name.empty()) names.push_back(config_.history_name);
  if (!ledger_name_.empty()) names.push_back(ledger_name_);
  // Each name once: a list may repeat one many times.
  for (std::string& name : DistinctLogNames(config_.log_list)) names.push_back(std::move(name));
  return names;
}

void Run::LockOutputs() {
  std::vector<std::string> names;
  if (!config_.history_name.empty()) names.push_back(config_.history_name);
  names.push_back(config_.report_name);
  output_lock_ = files_->LockForReplacing(names, RunFiles());
  if (output_lock_->Take(0)) return;
  ShowLockWait(config_, kLockWaitSeconds, screen_);
  screen_->DrawNow();
  if (!output_lock_->Take(int64_t{kLockWaitSeconds} * 1000)) {
    Raise(ErrorCode::kPermissionDenied);
  }
}

size_t Run::LogLoop::NextRead(size_t place) const {
  do {
    ++place;
  } while (place < listed.size() && listed[place].same_as);
  return place;
}

std::unique_ptr<BegunLogScan> Run::BeginScan(InputFile* file, size_t place, LogLoop* loop) {
  std::function<void()> open_next;
  const size_t next = loop->NextRead(place);
  if (next < loop->listed.size()) open_next = [this, next, loop] { OpenAhead(next, loop); };
  return BeginLogScan(file, config_.minutes_marker, history_.hist_last_stamp, loop->threads,
                      std::move(open_next), {}, HostKernels(), clock_, scan_.days != nullptr);
}

void Run::OpenAhead(size_t place, LogLoop* loop) noexcept {
  try {
    LogAhead ahead;
    ahead.place = place;
    ahead.file = files_->OpenForReading(loop->listed[place].name, loop->mode);
    if (ahead.file == nullptr) return;
    ahead.scan = BeginScan(ahead.file.get(), place, loop);
    loop->ahead = std::move(ahead);
  } catch (...) {
    // Met again at its turn, in its place in the run.
  }
}

void Run::ScanLogs() {
  ChunkThreads threads(env_->ScanThreads());  // for every log of the run
  // After the threads: a log begun ahead goes before them.
  LogLoop loop{ListCallerLogs(config_.log_list, files_),
               options_.sharing ? ReadMode::kShared : ReadMode::kNormal,
               &threads,
               {}};
  const std::vector<ListedLog>& listed = loop.listed;
  ProgressRow progress(screen_);
  for (size_t place = 0; place < listed.size(); ++place) {
    const ListedLog& name = listed[place];
    // A file is read once, at its first place in the list.
    if (name.same_as) {
      Notice notice{.kind = NoticeKind::kLogReadOnce,
                    .file = name.name,
                    .same_file = listed[*name.same_as].name};
      if (std::none_of(notices_.begin(), notices_.end(), [&](const Notice& earlier) {
            return earlier.kind == notice.kind && earlier.file == notice.file;
          })) {
        notices_.push_back(std::move(notice));
      }
      continue;
    }
    step_ = RunStep::kLogOpen;
    LogAhead log;
    if (loop.ahead && loop.ahead->place == place) {
      current_log_ = name.name;
      log = std::move(*loop.ahead);
    } else {
      log.file = OpenForReading(name.name, loop.mode);
    }
    loop.ahead.reset();
    ShowStatusScreen(options_, config_, history_, config_name_, current_log_, screen_);
    screen_->DrawNow();  // shown before a log that arrives slowly is read
    // A name not found is looked for again at each of its places, and is
    // one outcome.
    LogOutcome* outcome = nullptr;
    if (log.file != nullptr || seen_missing_.insert(name.name).second) {
      outcome = &logs_.emplace_back();
      outcome->name = name.name;
      outcome->found = log.file != nullptr;
    }
    if (log.file == nullptr) {
      ShowNotFoundRow(current_log_, screen_);
      if (outcome != nullptr) outcome->directory = env_->LookupDirectory(name.name);
    } else {
      step_ = RunStep::kLogRead;
      const int64_t dated_before = scan_.dated_lines;
      if (log.scan == nullptr) log.scan = BeginScan(log.file.get(), place, &loop);
      const LogScan read = ScanBegunLog(log.scan.get(), &scan_, &tables_, &progress);
      outcome->line_feeds_only = read.facts.line_ends.LineFeedsOnly();
      outcome->held_text = read.facts.line_ends.text;
      outcome->dated = scan_.dated_lines > dated_before;
      outcome->newest = read.facts.newest;
      outcome->newest_text = read.facts.newest_text;
      outcome->first = read.facts.first_dated.stamp;
      outcome->first_text = read.facts.first_dated.text;
      NoteLogFacts(name.name, read.facts);
    }
    screen_->Refresh();
  }
}

void Run::WriteReportFile(const Totals& totals) {
  step_ = RunStep::kReportCreate;
  std::unique_ptr<OutputFile> report = files_->CreateForWriting(config_.report_name);
  step_ = RunStep::kReportWrite;
  // On a failure the new report is abandoned as the stack unwinds, and the
  // old one stays as it was.
  WriteReport(options_.report, config_, scan_, totals, &tables_, report.get());
  report->Close();
}

// The report run itself, with the one handler: a failure anywhere ends the
// run with its terminal-error line. (A file not found never gets there: the
// opens report it themselves.)
int RunReport(const Command& command, Environment* env) {
  auto write = [env](std::string_view bytes) { env->WriteStdout(bytes); };
  auto now = [env] { return env->MonotonicMilliseconds(); };
  // A terminal gets ANSI sequences; a console without them, its own calls.
  ConsoleWindow* console = env->StdoutIsTerminal() ? nullptr : env->StdoutConsoleWindow();
  ConsoleScreen screen = console != nullptr ? ConsoleScreen(console, write, now)
                                            : ConsoleScreen(env->StdoutIsTerminal(), write, now);
  Run run(command, env, &screen);
  EndFacts end;
  try {
    RunEnd outcome = run.Phases();
    end = run.Facts(outcome, ErrorCode::kFileNotFound);
  } catch (const Error& error) {
    run.LogLine(TerminalErrorBody(error.number(), ""));
    end = run.Facts(RunEnd::kTerminalError, error.code());
  } catch (const std::bad_alloc&) {
    run.LogLine(TerminalErrorBody(static_cast<int>(ErrorCode::kOutOfMemory), ""));
    end = run.Facts(RunEnd::kTerminalError, ErrorCode::kOutOfMemory);
  }
  if (!run.SyncErrorLog()) end.logged = false;
  // The screen first: on a terminal the line then stands below it.
  screen.Finish();
  env->WriteStderr(EndLine(end));
  return ExitStatus(end);
}

// Refuses a word of the tail that is no option here, with one line that
// names it as it was typed (and the short usage, where it follows); touches
// no file.
int Refuse(std::string_view refusal, bool usage_follows, Environment* env) {
  env->WriteStderr(StderrLine("tierlog: " + std::string(refusal)));
  if (usage_follows) env->WriteStderr(kUsageHint);
  return kExitFailure;
}

// Makes each directory of -C DIR the current one in turn. False, after its
// line on stderr, when one cannot be: nothing has been touched.
bool ChangeDirectories(const Command& command, Environment* env) {
  for (const std::string& directory : command.directories) {
    try {
      env->ChangeDirectory(directory);
    } catch (const Error& error) {
      env->WriteStderr(StderrLine("tierlog: " + ErrorWords(error.code()) +
                                  " changing to directory \"" + directory +
                                  "\" (-C); the run did not start"));
      return false;
    }
  }
  return true;
}

}  // namespace

int RunTierlog(std::string_view command_tail, Environment* env) {
  const Command command = ReadCommandLine(command_tail);
  // Help, the version and a refusal touch no file and look at no directory.
  switch (command.kind) {
    case CommandKind::kHelp: env->WriteStdout(UsageText()); return kExitSuccess;
    case CommandKind::kVersion: env->WriteStdout(kVersionBanner); return kExitSuccess;
    case CommandKind::kRefused: return Refuse(command.refusal, command.usage_follows, env);
    case CommandKind::kView:
    case CommandKind::kHtml:
    case CommandKind::kPeriod:
    case CommandKind::kExport:
    case CommandKind::kDryRun:
    case CommandKind::kReport: break;
  }
  if (!ChangeDirectories(command, env)) return kExitFailure;
  // The display commands touch no file either.
  if (command.kind == CommandKind::kView || command.kind == CommandKind::kHtml) {
    return RunDisplayCommand(command, env);
  }
  // A configuration name cut from a path at a "/" that names a directory:
  // the path was meant, and no directory is a configuration.
  if (!command.cut_word.empty() && env->IsDirectory(command.config_name)) {
    return Refuse(PathRefusal(command.cut_word), false, env);
  }
  if (command.kind == CommandKind::kPeriod || command.kind == CommandKind::kExport) {
    return RunPeriodCommand(command, env);
  }
  if (command.kind == CommandKind::kDryRun) {
    DryRunEnvironment dry(env);
    return RunReport(command, &dry);
  }
  return RunReport(command, env);
}

}  // namespace tierlog
