// The threads of a run that scan the chunks of its large caller logs: started
// once, on the first log scanned in chunks, and fed the chunks of every log
// in turn through one queue, while the calling thread merges each log's
// results in order. The chunks of a log may be handed to the threads before
// the log's turn, once those of the log before it are all handed out, so
// that no thread stands idle while the last chunks of a log are scanned and
// merged and the next log is opened.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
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
  // Results that wait to be merged, per thread, counted over every log
  // begun: enough that a thread seldom waits for the merge, few enough that
  // memory does not grow with the logs.
  static constexpr int kWindowPerThread = 4;

  // A pool of up to `count` threads; none below 2, and then every log is
  // scanned whole. No thread starts before the first Begin().
  explicit ChunkThreads(int count);
  // Stops the threads and joins them. Every log's results must be done
  // with (Done()) first.
  ~ChunkThreads();
  ChunkThreads(const ChunkThreads&) = delete;
  ChunkThreads& operator=(const ChunkThreads&) = delete;

  int count() const { return count_; }

  // Hands the chunks of `log` cut by `plan` to the threads, in order, after
  // those of the logs begun before, and gives their results, taken in
  // order; nullptr when no thread could be started. Starts the threads on
  // the first call. The results of a log are taken once every log begun
  // before it is done with (Done()); all on one thread, the one that calls
  // Begin(). The log, the plan and the rules must outlive the results'
  // Done(), which the results call when they go.
  //
  // `when_handed_out`, when given, is called once on that thread, within a
  // Take() of this log's results, as soon as the threads have been handed
  // the log's last chunk: the time to begin the next log, whose chunks the
  // threads then take while this log's last ones are scanned and merged.
  // It must not raise. Results done with before that drop it uncalled.
  std::unique_ptr<ChunkResults> Begin(InputFile* log, const ChunkPlan& plan,
                                      const ChunkRules& rules,
                                      std::function<void()> when_handed_out = {});

 private:
  struct Log;
  class LogResults;

  void Start();
  void ScanChunks();
  // The log whose next chunk may be handed out now, if any.
  Log* NextToHandOut();
  // How many chunks may be handed out now, up to `most`.
  int ChunksFree(int most) const;
  ChunkResult WaitFor(Log* log, int k);
  void End(Log* log);
  std::optional<ChunkResult>& Slot(int64_t n) { return slots_[static_cast<size_t>(n % window_)]; }

  const int count_;
  bool started_ = false;  // of the calling thread
  std::vector<std::thread> threads_;

  std::mutex mutex_;
  std::condition_variable chunk_free_;    // a chunk may be taken, or the threads stop
  std::condition_variable result_ready_;  // a result is in, a log handed out, or a chunk done
  bool stopping_ = false;
  // The logs begun and not yet done with, in the order they were begun.
  // The chunks of all of them are numbered in one sequence, a log's from
  // its `first`: results wait in the slot of their number, and a chunk is
  // handed out only while its number is below taken_ + window_.
  std::list<Log> logs_;
  int64_t numbered_ = 0;  // the number of the next log's first chunk
  int64_t taken_ = 0;     // the chunks numbered below are taken or thrown away
  int window_ = 1;
  std::vector<std::optional<ChunkResult>> slots_;  // [number % window_]
};

}  // namespace tierlog
