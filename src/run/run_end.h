// How a run ends: the exit status of each end, and the one line on stderr that
// says why a run ended as it did and what the sysop can do about it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/error.h"
#include "common/file_system.h"
#include "run/output_guard.h"

namespace tierlog {

// The ends of a run.
enum class RunEnd {
  kReportWritten,     // the report was written from every log, warnings included
  kLogsMissing,       // the report was written, but caller logs were not found
  kNothingProcessed,  // no caller log held a dated line: the abort row
  kNoMinutes,         // calls but no minutes: the no-minutes ending
  kConfigNotFound,    // the configuration file does not exist
  kTerminalError,     // any other failure
};

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitNoData = 1;
inline constexpr int kExitFailure = 2;
inline constexpr int kExitLogsMissing = 3;

// kExitSuccess for a report written from every log, kExitLogsMissing for one
// written without the logs that were not found, kExitNoData for the two ends
// for lack of data, kExitFailure for a missing configuration or a terminal
// error.
int ExitStatus(RunEnd end);

// The steps of a run in their order, so that the stderr line can say what the
// run was doing when it failed and what it had already written.
enum class RunStep {
  kConfigOpen,
  kConfigRead,
  kReportCheck,    // the report name leads to a file the run reads or keeps, or through a link
                   // a write does not follow
  kHistoryCheck,   // the history name does
  kErrorLogCheck,  // the error log's does
  kLogCheck,       // a caller log's name leads to the lock file
  kOutputLock,     // waiting for another run that replaces the history or the report
  kHistoryRead,
  kLogOpen,
  kLogRead,
  kHistoryWrite,
  kTotals,
  kConfigCheck,
  kReportCreate,
  kReportWrite,
};

// What became of one caller log of the list.
struct LogOutcome {
  std::string name;
  bool found = false;
  std::string directory;         // not found: where it was looked for
  bool line_feeds_only = false;  // found: it holds LF bytes but not one CR
};

// What the stderr line of an end is made from.
struct EndFacts {
  RunEnd end = RunEnd::kReportWritten;
  RunStep step = RunStep::kConfigOpen;         // where a terminal error struck
  ErrorCode error = ErrorCode::kFileNotFound;  // kTerminalError only
  std::string_view file;                       // the file `step` works on
  // kConfigRead and kLogRead: 1-based line of the error; 0 unknown.
  int64_t line = 0;
  std::string_view history_name;       // empty: no history configured
  bool logged = true;                  // the end's own line reached TIERLOG.ERR
  std::string_view minutes_marker;     // kNoMinutes
  std::string_view directory;          // kConfigNotFound: where it was looked for
  std::span<const LogOutcome> logs;    // each log of the list once, in list order
  const OutputClash* clash = nullptr;  // the checks: the file a name leads to
  // The checks: the link a write does not follow.
  const RefusedLink* refused_link = nullptr;
  // kOutputLock: the lock file that cannot be used.
  std::optional<UnusableLockFile> unusable_lock;
  std::string_view config_name;  // for the hint below
  // The configuration's first line runs past an LF: the file's line ends
  // look converted, whatever the end.
  bool config_line_feeds = false;
};

// The line for an end other than kReportWritten (empty for that one): what
// ended the run, with the error number and its text, the step and its file,
// what it means and what to do where there is something to do, and what was
// written, such as
//   tierlog: error 76 (path not found) creating report NODIR\R.TXT; history
//   updated, no report written; see TIERLOG.ERR
// (one line). Names the run was given are shown as StderrLine shows them; a
// directory that the system names is shown as its text where that is UTF-8
// without control codes.
std::string EndLine(const EndFacts& facts);

// `text` with every byte shown through its code page 437 glyph (as the status
// screen shows it, so that no byte of a name reaches the terminal as a control
// code), followed by "\n".
std::string StderrLine(std::string_view text);

}  // namespace tierlog
