// The scan of one caller log: the choice between chunks and the whole log.
#include "analysis/log_file_scan.h"

#include <memory>

#include "analysis/caller_log_scanner.h"
#include "common/error.h"

namespace tierlog {
namespace {

// The plan of the chunks of `log`, or one without chunks when the log is to
// be scanned whole.
ChunkPlan PlanFor(InputFile* log, std::string_view minutes_marker, const ChunkThreads* threads,
                  const ChunkedScanOptions& options) {
  // An empty marker makes every line a minutes line, and most too short.
  if (threads == nullptr || threads->count() < 2 || minutes_marker.empty()) return {};
  int64_t length;
  try {
    length = log->Length();
  } catch (const Error&) {
    return {};  // the scan of the whole log meets the failure where it reads
  }
  if (length < options.min_length) return {};
  return ChunkPlan::For(length, options.chunk_size, options.cut_window, threads->count());
}

}  // namespace

LogScan ScanLogFile(InputFile* log, std::string_view minutes_marker, double hist_last_stamp,
                    ScanState* scan, LevelTables* tables, ProgressObserver* progress,
                    ChunkThreads* threads, const ChunkedScanOptions& options,
                    const ByteKernels& kernels) {
  LogScan out;
  const ChunkPlan plan = PlanFor(log, minutes_marker, threads, options);
  if (plan.count > 0) {
    const ChunkRules rules{minutes_marker, hist_last_stamp, &kernels, options.prefix_limit,
                           scan->days != nullptr};
    if (std::unique_ptr<ChunkResults> results = threads->Begin(log, plan, rules)) {
      ScanInChunks(log, plan, rules, results.get(), scan, tables, progress, &out);
      return out;
    }
    out.chunks = ChunkedScan::kNoThreads;
  }
  ScanCallerLog(log, minutes_marker, hist_last_stamp, scan, tables, progress, kernels, &out.facts);
  return out;
}

}  // namespace tierlog
