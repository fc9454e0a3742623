// The scan of one open caller log, as the run makes it for every log: in
// chunks on the run's threads when the log is large, else whole; the outcome
// is that of the scanner of a whole log (caller_log_scanner.h) either way.
// The scan may be begun before the log's turn (BeginLogScan): the threads
// then scan its chunks while the log before it is merged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "analysis/chunk_threads.h"
#include "analysis/log_chunks.h"
#include "analysis/scan_state.h"
#include "common/byte_kernels.h"
#include "common/file_system.h"
#include "common/progress.h"

namespace tierlog {

// How a log is cut into chunks.
struct ChunkedScanOptions {
  int64_t chunk_size = int64_t{4} << 20;
  // A shorter log is scanned whole; so is one of fewer than two chunks.
  int64_t min_length = int64_t{8} << 20;
  // How far a cut may move to a line start (at most half a chunk).
  int64_t cut_window = int64_t{64} << 10;
  // The most bytes of lines before a chunk's first dated line that are kept.
  size_t prefix_limit = size_t{64} << 10;
};

// A log's scan begun: its chunks planned and handed to the threads, or none,
// to be scanned whole. What the threads do with it reads no state of the
// scan, so it holds for the log whatever the logs before it leave.
struct BegunLogScan {
  InputFile* log = nullptr;
  ChunkPlan plan;
  ChunkRules rules;
  ChunkedScan chunks = ChunkedScan::kNotTried;  // kNoThreads where no thread started
  // The chunks' results; none when the log is scanned whole. Last, so that
  // it goes first: the threads are done with the log and the plan first.
  std::unique_ptr<ChunkResults> results;
};

// Begins the scan of `log`: a log of at least `options.min_length` bytes is
// cut into chunks that are handed to `threads` after those of the logs
// begun before, unless the pool has none. `when_handed_out` is called as
// ChunkThreads::Begin() says, while ScanBegunLog() merges this log, where
// the next log's scan may be begun; a log given one is cut into chunks of
// one size to its end, as the threads go on with the next log's, where the
// last log's grow smaller toward its end so that the threads finish it
// together. Its stamps are judged against `clock`; with `keep_days` the
// chunks' counts are credited to their days too, for a scan whose state
// keeps them (ScanState::days). `minutes_marker` must outlive the scan.
// Dropping the result uncalled throws away what the threads did, once they
// are done with the log.
std::unique_ptr<BegunLogScan> BeginLogScan(InputFile* log, std::string_view minutes_marker,
                                           double hist_last_stamp, ChunkThreads* threads,
                                           std::function<void()> when_handed_out = {},
                                           const ChunkedScanOptions& options = {},
                                           const ByteKernels& kernels = HostKernels(),
                                           const ClockBound& clock = ClockBound(),
                                           bool keep_days = false);

// Scans the log of `begun` as ScanCallerLog does, with the same outcome in
// every respect: *scan, *tables, the progress row as it is left, and the
// error raised with its line. A log scanned whole is read in order from the
// file's position, one scanned in chunks at offsets only (ScanInChunks). No
// thread reads the log once the call returns. Out of memory in a thread is
// raised here. The facts of the log (LogFacts) come out the same either way;
// where its text ends at a Ctrl-Z, the bytes after that are noted too, read
// at offsets once the scan is over (NoteAfterEndMark). Called once, and for
// each log only when the logs begun before it are scanned or dropped.
LogScan ScanBegunLog(BegunLogScan* begun, ScanState* scan, LevelTables* tables,
                     ProgressObserver* progress);

// BeginLogScan and ScanBegunLog at once.
LogScan ScanLogFile(InputFile* log, std::string_view minutes_marker, double hist_last_stamp,
                    ScanState* scan, LevelTables* tables, ProgressObserver* progress,
                    ChunkThreads* threads, const ChunkedScanOptions& options = {},
                    const ByteKernels& kernels = HostKernels(),
                    const ClockBound& clock = ClockBound());

// Notes in *facts the bytes of `log` after the end-of-file mark of its text
// (facts->end_mark, if its text ended at one): how many, and whether one of
// them is neither a Ctrl-Z nor a NUL. Reads at offsets up to the first such
// byte and takes the log's length for the rest; a log that cannot be read
// so keeps the note as its text left it. ScanLogFile ends with it.
void NoteAfterEndMark(InputFile* log, LogFacts* facts);

}  // namespace tierlog
