// The scan of one open caller log, as the run makes it for every log: in
// chunks on the run's threads when the log is large, else whole; the outcome
// is that of the scanner of a whole log (caller_log_scanner.h) either way.
#pragma once

#include <cstddef>
#include <cstdint>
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

// Scans `log` as ScanCallerLog does, with the same outcome in every respect:
// *scan, *tables, the progress row as it is left, and the error raised with
// its line. A log of at least `options.min_length` bytes is scanned in chunks
// on `threads` (ScanInChunks), unless the pool has none; a log scanned whole
// is read in order from the file's position, one scanned in chunks at
// offsets only. No thread reads the log once the call returns. Out of memory
// in a thread is raised here. The facts of the log (LogFacts) come out the
// same either way, its stamps judged against `clock`; where its text ends at
// a Ctrl-Z, the bytes after that are noted too, read at offsets once the
// scan is over.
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
