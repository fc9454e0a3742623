// The threads of a run that scan the chunks of its large caller logs: started
// once, on the first log scanned in chunks, and fed the chunks of every log
// in turn through one queue, while the calling thread merges each log's
// results in order.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "analysis/log_chunks.h"
#include "common/file_system.h"

namespace tierlog {

class ChunkThreads {
 public:
  // Results that wait to be merged, per thread: enough that a thread seldom
  // waits for the merge, few enough that memory does not grow with the log.
  static constexpr int kWindowPerThread = 4;

  // A pool of up to `count` threads; none below 2, and then every log is
  // scanned whole. No thread starts before the first Begin().
  explicit ChunkThreads(int count);
  // Stops the threads and joins them.
  ~ChunkThreads();
  ChunkThreads(const ChunkThreads&) = delete;
  ChunkThreads& operator=(const ChunkThreads&) = delete;

  int count() const { return count_; }

  // Hands the chunks of `log` cut by `plan` to the threads, in order, and
  // gives their results, taken in order; nullptr when no thread could be
  // started. Starts the threads on the first call. The log, the plan and the
  // rules must outlive the results' Done(), which the results call when they
  // go. One log at a time.
  std::unique_ptr<ChunkResults> Begin(InputFile* log, const ChunkPlan& plan,
                                      const ChunkRules& rules);

 private:
  class LogResults;

  void Start();
  void ScanChunks();
  ChunkResult WaitFor(int k);
  void End();
  std::optional<ChunkResult>& Slot(int k) { return slots_[static_cast<size_t>(k % window_)]; }

  const int count_;
  bool started_ = false;  // of the calling thread
  std::vector<std::thread> threads_;

  std::mutex mutex_;
  std::condition_variable chunk_free_;    // a chunk may be taken, or the threads stop
  std::condition_variable result_ready_;  // a result is in, or a thread is done with one
  bool stopping_ = false;
  // The log whose chunks are handed out, when `open_`.
  bool open_ = false;
  InputFile* log_ = nullptr;
  const ChunkPlan* plan_ = nullptr;
  const ChunkRules* rules_ = nullptr;
  int next_ = 0;    // the next chunk to hand out
  int merged_ = 0;  // chunks taken by the merge
  int busy_ = 0;    // chunks being scanned
  int window_ = 1;
  std::vector<std::optional<ChunkResult>> slots_;  // [chunk % window_]
};

}  // namespace tierlog
