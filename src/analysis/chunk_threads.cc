// The run's chunk threads and their one queue.
#include "analysis/chunk_threads.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace tierlog {

// One log begun: what its chunks are cut from, and how far they went.
struct ChunkThreads::Log {
  InputFile* file;
  const ChunkPlan* plan;
  const ChunkRules* rules;
  int64_t first;  // the number of its chunk 0
  std::function<void()> when_handed_out;
  int next = 0;       // the next chunk to hand out
  int busy = 0;       // chunks being scanned
  bool done = false;  // its results are done with: no chunk is handed out any more

  int64_t end() const { return first + plan->count; }
  bool HandedOut() const { return next == plan->count; }
  // Whether the merging thread is to call when_handed_out now.
  bool CallDue() const { return HandedOut() && when_handed_out; }
};

// The results of one log's chunks, as the threads hand them over.
class ChunkThreads::LogResults : public ChunkResults {
 public:
  explicit LogResults(ChunkThreads* threads) : threads_(threads) {}
  ~LogResults() override { Done(); }

  void Of(Log* log) { log_ = log; }
  ChunkResult Take(int k) override { return threads_->WaitFor(log_, k); }
  void Done() override {
    if (threads_ != nullptr) threads_->End(log_);
    threads_ = nullptr;
  }

 private:
  ChunkThreads* threads_;
  Log* log_ = nullptr;
};

ChunkThreads::ChunkThreads(int count) : count_(count < 2 ? 0 : count) {}

ChunkThreads::~ChunkThreads() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  chunk_free_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void ChunkThreads::Start() {
  started_ = true;
  threads_.reserve(static_cast<size_t>(count_));
  for (int i = 0; i < count_; ++i) {
    try {
      threads_.emplace_back([this] { ScanChunks(); });
    } catch (const std::system_error&) {
      break;  // the system gives no more: those started do the work
    }
  }
  window_ = kWindowPerThread * static_cast<int>(threads_.size());
  slots_.resize(static_cast<size_t>(window_));
}

std::unique_ptr<ChunkResults> ChunkThreads::Begin(InputFile* log, const ChunkPlan& plan,
                                                  const ChunkRules& rules,
                                                  std::function<void()> when_handed_out) {
  if (!started_) Start();
  if (threads_.empty()) return nullptr;
  auto results = std::make_unique<LogResults>(this);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    results->Of(
        &logs_.emplace_back(Log{log, &plan, &rules, numbered_, std::move(when_handed_out)}));
    numbered_ += plan.count;
  }
  chunk_free_.notify_one();
  return results;
}

ChunkThreads::Log* ChunkThreads::NextToHandOut() {
  // The logs' numbers rise in their order: when the first log with a chunk
  // left has no room in the window, none after it has.
  for (Log& log : logs_) {
    if (log.done || log.HandedOut()) continue;
    return log.first + log.next < taken_ + window_ ? &log : nullptr;
  }
  return nullptr;
}

int ChunkThreads::ChunksFree(int most) const {
  int free = 0;
  for (const Log& log : logs_) {
    if (log.done) continue;
    const int64_t room = taken_ + window_ - (log.first + log.next);
    if (room <= 0) break;
    free += static_cast<int>(std::min<int64_t>(room, log.plan->count - log.next));
    if (free >= most) return most;
  }
  return free;
}

void ChunkThreads::ScanChunks() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    Log* log = nullptr;
    chunk_free_.wait(lock, [this, &log] {
      if (stopping_) return true;
      log = NextToHandOut();
      return log != nullptr;
    });
    if (stopping_) return;
    const int k = log->next++;
    ++log->busy;
    const bool call_due = log->CallDue();
    const int free = ChunksFree(2);
    lock.unlock();
    // The merging thread begins the next log as soon as this one's chunks
    // are all handed out, so that the threads go on with that log's.
    if (call_due) result_ready_.notify_all();
    // The threads are woken by those that run, each waking two while chunks
    // are left: woken all at once by the calling thread, two were put on one
    // CPU while another stood idle, for milliseconds at each log's start.
    for (int i = 0; i < free; ++i) chunk_free_.notify_one();
    ChunkResult result;
    try {
      ScanChunk(log->file, *log->plan, k, *log->rules, &result);
    } catch (...) {
      result.failure = std::current_exception();
    }
    lock.lock();
    Slot(log->first + k) = std::move(result);
    --log->busy;
    result_ready_.notify_all();
  }
}

ChunkResult ChunkThreads::WaitFor(Log* log, int k) {
  // Every log begun before this one is done with, so taken_ is at most this
  // chunk's number, and the chunk is handed out once the window has room.
  const int64_t n = log->first + k;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    result_ready_.wait(lock, [this, log, n] { return Slot(n).has_value() || log->CallDue(); });
    if (!log->CallDue()) break;
    std::function<void()> call = std::move(log->when_handed_out);
    log->when_handed_out = nullptr;
    lock.unlock();
    call();
    lock.lock();
  }
  ChunkResult result = std::move(*Slot(n));
  Slot(n).reset();
  taken_ = n + 1;
  // The room is for one more chunk, if one is left: a thread that waits for
  // none is not woken at each result.
  const bool chunk_free = ChunksFree(1) > 0;
  lock.unlock();
  if (chunk_free) chunk_free_.notify_one();
  return result;
}

void ChunkThreads::End(Log* log) {
  std::unique_lock<std::mutex> lock(mutex_);
  log->done = true;
  log->when_handed_out = nullptr;
  result_ready_.wait(lock, [log] { return log->busy == 0; });
  // The logs done with at the front of the queue go, with the results of
  // theirs that were not taken; the chunks never handed out are passed over.
  while (!logs_.empty() && logs_.front().done) {
    const int64_t end = logs_.front().end();
    for (int64_t n = taken_; n < std::min(end, taken_ + window_); ++n) Slot(n).reset();
    taken_ = std::max(taken_, end);
    logs_.pop_front();
  }
  const bool chunk_free = ChunksFree(1) > 0;
  lock.unlock();
  if (chunk_free) chunk_free_.notify_one();
}

}  // namespace tierlog
