// The scan of a large caller log in chunks on several threads, merged in
// order, with the scanner of a whole log (caller_log_scanner.h) wherever the
// chunks cannot give its exact outcome.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "analysis/log_chunks.h"
#include "analysis/scan_state.h"
#include "common/byte_kernels.h"
#include "common/file_system.h"
#include "common/progress.h"

namespace tierlog {

// How a log is cut and how many threads scan it.
struct ChunkedScanOptions {
  // Threads that scan chunks; below 2, a log is scanned whole.
  int threads = 1;
  int64_t chunk_size = int64_t{4} << 20;
  // A shorter log is scanned whole; so is one of fewer than two chunks.
  int64_t min_length = int64_t{8} << 20;
  // How far a cut may move to a line start (at most half a chunk).
  int64_t cut_window = int64_t{64} << 10;
  // The most bytes of lines before a chunk's first dated line that are kept.
  size_t prefix_limit = size_t{64} << 10;
};

// Scans `log` as ScanCallerLog does, with the same outcome in every respect:
// *scan, *tables, the progress row as it is left, and the error raised with
// its line. A log of at least `options.min_length` bytes is scanned in chunks
// on `options.threads` threads when that gives the same outcome; otherwise,
// and whenever the chunks decline, ScanCallerLog reads it from its start.
// No thread outlives the call. Out of memory in a thread is raised here,
// with scan->error_line at the first line of the chunk it struck.
void ScanLogFile(InputFile* log, std::string_view minutes_marker, double hist_last_stamp,
                 ScanState* scan, LevelTables* tables, ProgressObserver* progress,
                 const ChunkedScanOptions& options, const ByteKernels& kernels = HostKernels());

// The scan in chunks alone. Returns kScanned when it scanned the log to its
// end (the chunks, then ScanRestOfLog on what follows them, which shows the
// progress row), and raises what that raises. Otherwise it declines: it read
// the log only at offsets and changed nothing, the progress row included.
ChunkedScan ScanLogInChunks(InputFile* log, std::string_view minutes_marker, double hist_last_stamp,
                            ScanState* scan, LevelTables* tables, ProgressObserver* progress,
                            const ChunkedScanOptions& options,
                            const ByteKernels& kernels = HostKernels());

}  // namespace tierlog
