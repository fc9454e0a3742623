// The scan of one caller log: the choice between chunks and the whole log.
#include "analysis/log_file_scan.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>

#include "analysis/caller_log_scanner.h"
#include "common/error.h"

namespace tierlog {
namespace {

// The plan of the chunks of `log`, or one without chunks when the log is to
// be scanned whole.
ChunkPlan PlanFor(InputFile* log, std::string_view minutes_marker, const ChunkThreads* threads,
                  bool followed, const ChunkedScanOptions& options) {
  // An empty marker makes every line a minutes line, and most too short.
  if (threads == nullptr || threads->count() < 2 || minutes_marker.empty()) return {};
  int64_t length;
  try {
    length = log->Length();
  } catch (const Error&) {
    return {};  // the scan of the whole log meets the failure where it reads
  }
  // A plan without chunks has a count of 0, which BeginLogScan takes as the sign to scan the log
  // whole.
  if (length < options.min_length) return {};
  // Planning a followed log as if for one thread keeps its chunks at one size: 1024 MiB in chunks
  // of 4 MiB gives 256 of them, where 15 threads would give 296.
  return ChunkPlan::For(length, options.chunk_size, options.cut_window,
                        followed ? 1 : threads->count());
}

}  // namespace

void NoteAfterEndMark(InputFile* log, LogFacts* facts) {
  // A mark of 0 is a real one, a Ctrl-Z as the log's first byte; only a negative value means none.
  if (facts->end_mark < 0) return;
  const int64_t after = facts->end_mark + 1;
  try {
    char buffer[4096];
    for (int64_t offset = after;;) {
      const size_t count = log->ReadAt(offset, buffer, sizeof buffer);
      const std::string_view bytes(buffer, count);
      // The set is given its length of 2, as its NUL would otherwise end it and padding NULs would
      // count as text.
      if (bytes.find_first_not_of(std::string_view("\x1a\0", 2)) != std::string_view::npos) {
        facts->text_after_end_mark = true;
        // The maximum keeps the count from falling below the bytes already read if the log's
        // length has shrunk meanwhile.
        offset = std::max(log->Length(), offset + static_cast<int64_t>(count));
      } else if (count > 0) {
        // Padding so far, so read on; a read of 0 bytes ends the loop. With the mark at 100 and
        // two NULs after it, the offset goes from 101 to 103 and the note is 2.
        offset += static_cast<int64_t>(count);
        continue;
      }
      facts->after_end_mark = offset - after;
      return;
    }
  } catch (const Error&) {
    // Length() can raise after the text flag is set, so both fields are put back together.
    facts->after_end_mark = 0;
    facts->text_after_end_mark = false;
  }
}

std::unique_ptr<BegunLogScan> BeginLogScan(InputFile* log, std::string_view minutes_marker,
                                           double hist_last_stamp, ChunkThreads* threads,
                                           std::function<void()> when_handed_out,
                                           const ChunkedScanOptions& options,
                                           const ByteKernels& kernels, const ClockBound& clock,
                                           bool keep_days) {
  auto begun = std::make_unique<BegunLogScan>();
  begun->log = log;
  // The kernels are kept by address, so they must outlive the scan, as the marker must.
  begun->rules = {minutes_marker,       hist_last_stamp, &kernels,
                  options.prefix_limit, clock,           keep_days};
  // Whether a callback was given is tested here, before the call below moves it away.
  begun->plan = PlanFor(log, minutes_marker, threads, when_handed_out != nullptr, options);
  if (begun->plan.count > 0) {
    begun->results = threads->Begin(log, begun->plan, begun->rules, std::move(when_handed_out));
    if (begun->results == nullptr) begun->chunks = ChunkedScan::kNoThreads;
  }
  return begun;
}

LogScan ScanBegunLog(BegunLogScan* begun, ScanState* scan, LevelTables* tables,
                     ProgressObserver* progress) {
  LogScan out;
  out.chunks = begun->chunks;
  const ChunkRules& rules = begun->rules;
  // The results decide, not the plan's count: a plan can hold chunks though no thread started.
  if (begun->results != nullptr) {
    ScanInChunks(begun->log, begun->plan, rules, begun->results.get(), scan, tables, progress,
                 &out);
  } else {
    ScanCallerLog(begun->log, rules.minutes_marker, rules.hist_last_stamp, scan, tables, progress,
                  *rules.kernels, &out.facts, &rules.clock);
  }
  // This must follow the scan, which sets the end mark; a scan that raises skips it.
  NoteAfterEndMark(begun->log, &out.facts);
  return out;
}

LogScan ScanLogFile(InputFile* log, std::string_view minutes_marker, double hist_last_stamp,
                    ScanState* scan, LevelTables* tables, ProgressObserver* progress,
                    ChunkThreads* threads, const ChunkedScanOptions& options,
                    const ByteKernels& kernels, const ClockBound& clock) {
  // The empty callback marks the log as not followed, so its chunks may shrink toward the end.
  std::unique_ptr<BegunLogScan> begun =
      BeginLogScan(log, minutes_marker, hist_last_stamp, threads, {}, options, kernels, clock,
                   scan->days != nullptr);
  return ScanBegunLog(begun.get(), scan, tables, progress);
}

}  // namespace tierlog
