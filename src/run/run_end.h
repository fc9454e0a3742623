// How a run ends: the exit status of each end, and the one line on stderr that
// says why a run ended without writing its report.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/error.h"

namespace tierlog {

// The ends of a run.
enum class RunEnd {
  kReportWritten,     // the report was written, configuration warnings included
  kNothingProcessed,  // no caller log held a dated line: the abort row
  kNoMinutes,         // calls but no minutes: the no-minutes ending
  kConfigNotFound,    // the configuration file does not exist
  kTerminalError,     // any other failure
};

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitNoData = 1;
inline constexpr int kExitFailure = 2;

// kExitSuccess for a written report, kExitNoData for the two ends for
// lack of data, kExitFailure for a missing configuration or a terminal error.
int ExitStatus(RunEnd end);

// The steps of a run in their order, so that the stderr line can say what the
// run was doing when it failed and what it had already written.
enum class RunStep {
  kConfigOpen,
  kConfigRead,
  kReportCheck,   // the report name leads to a file the run reads or keeps
  kHistoryCheck,  // the history name does
  kOutputLock,    // waiting for another run that replaces the history or the report
  kHistoryRead,
  kLogOpen,
  kLogRead,
  kHistoryWrite,
  kTotals,
  kConfigCheck,
  kReportCreate,
  kReportWrite,
};

// What the stderr line of an end is made from.
struct EndFacts {
  RunEnd end = RunEnd::kReportWritten;
  RunStep step = RunStep::kConfigOpen;         // where a terminal error struck
  ErrorCode error = ErrorCode::kFileNotFound;  // kTerminalError only
  std::string_view file;                       // the file `step` works on
  int64_t line = 0;                            // kLogRead: 1-based line of the error; 0 unknown
  bool has_history = false;                    // a history file is configured
  bool logged = true;                          // the end's own line reached TIERLOG.ERR
  std::string_view minutes_marker;             // kNoMinutes
};

// The line for an end other than kReportWritten (empty for that one): what
// ended the run, with the error number and its text, the step and its file,
// and what was written, such as
//   tierlog: error 76 (path not found) creating report NODIR\R.TXT; history
//   updated, no report written; see TIERLOG.ERR
// (one line), made by StderrLine.
std::string EndLine(const EndFacts& facts);

// `text` with every byte shown through its code page 437 glyph (as the status
// screen shows it, so that no byte of a name reaches the terminal as a control
// code), followed by "\n".
std::string StderrLine(std::string_view text);

}  // namespace tierlog
