// The caller-log scanner: one pass over an open caller log that counts calls
// and minutes per security level, aborted log-ins at level 0 and those of new
// users apart, and tracks the first and last call of the run. The same rules,
// written plainly a line at a time, are model::ScanLog in
// tests/support/reference_models.h: read that first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "analysis/scan_state.h"
#include "analysis/stamp_time.h"
#include "common/byte_kernels.h"
#include "common/byte_stream.h"
#include "common/progress.h"

namespace tierlog {

// Reads `log` to its end. Adds to *tables and carries *scan on; *scan is
// never reset between logs.
//
// Lines the history holds (`hist_last_stamp`, the history's last stamp) are
// passed over by the rule of PassedOverForHistory() in scan_steps.h.
//
// Tells `progress` what the progress row shows: each time more of the log is
// to be read, and once at the end of the log or when the scan fails.
//
// Raises Error(5) for a minutes line shorter than 19 characters. Raises
// Error(6) when a count would leave its range or a number lies beyond a
// double. Passes on what the source raises. After a raise, scan->error_line
// holds the 1-based number of the line that failed or whose read failed.
//
// The byte searches use `kernels`; every set gives the same results. When
// `facts` is given, the facts of the log's lines are added to it once they
// are all read, the stamps judged against `clock` (none: no stamp is ahead).
void ScanCallerLog(ByteSource* log, std::string_view minutes_marker, double hist_last_stamp,
                   ScanState* scan, LevelTables* tables, ProgressObserver* progress,
                   const ByteKernels& kernels = HostKernels(), LogFacts* facts = nullptr,
                   const ClockBound* clock = nullptr);

// How much of a log the scanner reads at a time.
inline constexpr size_t kScanReadSize = 256 * 1024;

// How far the scan of a log has come: what a scan that takes the log up at a
// line start must know of the lines before it.
struct LogPosition {
  int64_t lines = 0;  // lines of the log handled so far
  // Whether one of them was a dated line; scan->log_stamp then holds the
  // largest stamp among them.
  bool dated = false;
  ProgressForm form = ProgressForm::kNone;  // the progress row as they left it
  bool ended = false;                       // the log's text ended at a Ctrl-Z among them
};

// Shows the progress row as the lines of `position` left it: none before
// their first dated line.
void ShowProgressRow(ProgressObserver* progress, const LogPosition& position,
                     const ScanState& scan);

// ScanCallerLog for the rest of a log: `rest` holds the log's bytes from a
// line start on, and *position tells of the lines before it, which *scan and
// *tables already hold. Leaves *position at the end of `rest` (or at its
// Ctrl-Z), also when it raises; scan->error_line counts the lines from the
// log's start. `rest` is read `read_size` bytes at a time (more for longer
// lines). When `facts` is given, the facts of the lines of `rest` follow
// those it holds (LogFacts::Then) once they are all read, their stamps
// judged against the log's newest before them (which *facts holds) and
// `clock`; their line numbers and offsets count from the start of `rest`'s
// lines and bytes as position->lines and facts->bytes do. ScanCallerLog is
// this with a position at the start of the log.
void ScanRestOfLog(ByteSource* rest, LogPosition* position, std::string_view minutes_marker,
                   double hist_last_stamp, ScanState* scan, LevelTables* tables,
                   ProgressObserver* progress, const ByteKernels& kernels = HostKernels(),
                   size_t read_size = kScanReadSize, LogFacts* facts = nullptr,
                   const ClockBound* clock = nullptr);

}  // namespace tierlog
