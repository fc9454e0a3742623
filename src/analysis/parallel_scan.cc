// The threads of a scan in chunks: each takes the next chunk, at most a few
// ahead of the merge, and the calling thread merges the results in order.
#include "analysis/parallel_scan.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "analysis/caller_log_scanner.h"
#include "common/error.h"

namespace tierlog {
namespace {

// The chunks of one log handed to the threads in order, and their results
// handed back to the merge in order. At most `window` results wait to be
// merged, so that memory does not grow with the log.
class ChunkQueue {
 public:
  ChunkQueue(int count, int window)
      : count_(count), window_(window), slots_(static_cast<size_t>(window)) {}

  // For a thread: the next chunk to scan, once there is room for its
  // result; nullopt when every chunk is taken or the queue has stopped.
  std::optional<int> Take() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock,
                  [this] { return stopped_ || next_ >= count_ || next_ < merged_ + window_; });
    if (stopped_ || next_ >= count_) return std::nullopt;
    return next_++;
  }

  void Put(int chunk, ChunkResult&& result) {
    std::lock_guard<std::mutex> lock(mutex_);
    Slot(chunk) = std::move(result);
    changed_.notify_all();
  }

  // For the merge: the result of `chunk`, once it is there; its room goes
  // to the next chunk.
  ChunkResult WaitFor(int chunk) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this, chunk] { return Slot(chunk).has_value(); });
    ChunkResult result = std::move(*Slot(chunk));
    Slot(chunk).reset();
    merged_ = chunk + 1;
    changed_.notify_all();
    return result;
  }

  // No more chunks are handed out.
  void Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
  }

 private:
  std::optional<ChunkResult>& Slot(int chunk) {
    return slots_[static_cast<size_t>(chunk % window_)];
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  const int count_;
  const int window_;
  int next_ = 0;    // the next chunk to hand out
  int merged_ = 0;  // chunks merged so far
  bool stopped_ = false;
  std::vector<std::optional<ChunkResult>> slots_;  // [chunk % window]
};

// The threads that scan the chunks of one log. They stop and are joined when
// the group goes, however the merge ended.
class ChunkThreads {
 public:
  explicit ChunkThreads(ChunkQueue* queue) : queue_(queue) {}
  ~ChunkThreads() { StopAndJoin(); }
  ChunkThreads(const ChunkThreads&) = delete;
  ChunkThreads& operator=(const ChunkThreads&) = delete;

  // Starts up to `count` threads that scan chunks until none is left; fewer
  // when the system gives no more.
  void Start(int count, InputFile* log, const ChunkPlan& plan, const ChunkRules& rules) {
    threads_.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      try {
        threads_.emplace_back([this, log, &plan, &rules] { ScanChunks(log, plan, rules); });
      } catch (const std::system_error&) {
        break;
      }
    }
  }

  bool empty() const { return threads_.empty(); }

  void StopAndJoin() {
    queue_->Stop();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
  }

 private:
  void ScanChunks(InputFile* log, const ChunkPlan& plan, const ChunkRules& rules) {
    while (std::optional<int> chunk = queue_->Take()) {
      ChunkResult result;
      try {
        ScanChunk(log, plan, *chunk, rules, &result);
      } catch (...) {
        result.failure = std::current_exception();
      }
      queue_->Put(*chunk, std::move(result));
    }
  }

  ChunkQueue* queue_;
  std::vector<std::thread> threads_;
};

// The results as the threads hand them over; once done, the threads stop.
class ThreadResults : public ChunkResults {
 public:
  ThreadResults(ChunkQueue* queue, ChunkThreads* threads) : queue_(queue), threads_(threads) {}
  ChunkResult Take(int k) override { return queue_->WaitFor(k); }
  void Done() override { threads_->StopAndJoin(); }

 private:
  ChunkQueue* queue_;
  ChunkThreads* threads_;
};

}  // namespace

ChunkedScan ScanLogInChunks(InputFile* log, std::string_view minutes_marker, double hist_last_stamp,
                            ScanState* scan, LevelTables* tables, ProgressObserver* progress,
                            const ChunkedScanOptions& options, const ByteKernels& kernels) {
  // An empty marker makes every line a minutes line, and most too short.
  if (options.threads < 2 || minutes_marker.empty()) return ChunkedScan::kNotTried;
  int64_t length;
  try {
    length = log->Length();
  } catch (const Error&) {
    return ChunkedScan::kReadFailed;
  }
  if (length < options.min_length) return ChunkedScan::kNotTried;
  const ChunkPlan plan = ChunkPlan::For(length, options.chunk_size, options.cut_window);
  if (plan.count == 0) return ChunkedScan::kNotTried;

  const ChunkRules rules{minutes_marker, hist_last_stamp, &kernels, options.prefix_limit};
  const int threads = std::min(options.threads, plan.count);
  ChunkQueue queue(plan.count, 2 * threads);
  ChunkThreads scanners(&queue);
  scanners.Start(threads, log, plan, rules);
  if (scanners.empty()) return ChunkedScan::kNoThreads;

  ThreadResults results(&queue, &scanners);
  return ScanInChunks(log, plan, rules, &results, scan, tables, progress);
}

void ScanLogFile(InputFile* log, std::string_view minutes_marker, double hist_last_stamp,
                 ScanState* scan, LevelTables* tables, ProgressObserver* progress,
                 const ChunkedScanOptions& options, const ByteKernels& kernels) {
  switch (ScanLogInChunks(log, minutes_marker, hist_last_stamp, scan, tables, progress, options,
                          kernels)) {
    case ChunkedScan::kScanned: return;
    case ChunkedScan::kNotTried:
      ScanCallerLog(log, minutes_marker, hist_last_stamp, scan, tables, progress, kernels);
      return;
    default: {
      // The chunks read at offsets, which may have moved the file's position
      // on some systems: the whole log is read at offsets too.
      LogRange whole(log, 0);
      ScanCallerLog(&whole, minutes_marker, hist_last_stamp, scan, tables, progress, kernels);
      return;
    }
  }
}

}  // namespace tierlog
