// The run's chunk threads and their one queue.
#include "analysis/chunk_threads.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace tierlog {

// The results of one log's chunks, as the threads hand them over.
class ChunkThreads::LogResults : public ChunkResults {
 public:
  explicit LogResults(ChunkThreads* threads) : threads_(threads) {}
  ~LogResults() override { Done(); }

  ChunkResult Take(int k) override { return threads_->WaitFor(k); }
  void Done() override {
    if (threads_ != nullptr) threads_->End();
    threads_ = nullptr;
  }

 private:
  ChunkThreads* threads_;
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
                                                  const ChunkRules& rules) {
  if (!started_) Start();
  if (threads_.empty()) return nullptr;
  auto results = std::make_unique<LogResults>(this);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    log_ = log;
    plan_ = &plan;
    rules_ = &rules;
    next_ = 0;
    merged_ = 0;
  }
  chunk_free_.notify_one();
  return results;
}

void ChunkThreads::ScanChunks() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    chunk_free_.wait(lock, [this] {
      return stopping_ || (open_ && next_ < plan_->count && next_ < merged_ + window_);
    });
    if (stopping_) return;
    const int k = next_++;
    ++busy_;
    InputFile* log = log_;
    const ChunkPlan& plan = *plan_;
    const ChunkRules& rules = *rules_;
    const int chunks_left = std::min(plan.count, merged_ + window_) - next_;
    lock.unlock();
    // The threads are woken by those that run, each waking two while chunks
    // are left: woken all at once by the calling thread, two were put on one
    // CPU while another stood idle, for milliseconds at each log's start.
    for (int i = 0; i < std::min(chunks_left, 2); ++i) chunk_free_.notify_one();
    ChunkResult result;
    try {
      ScanChunk(log, plan, k, rules, &result);
    } catch (...) {
      result.failure = std::current_exception();
    }
    lock.lock();
    Slot(k) = std::move(result);
    --busy_;
    result_ready_.notify_all();
  }
}

ChunkResult ChunkThreads::WaitFor(int k) {
  std::unique_lock<std::mutex> lock(mutex_);
  result_ready_.wait(lock, [this, k] { return Slot(k).has_value(); });
  ChunkResult result = std::move(*Slot(k));
  Slot(k).reset();
  merged_ = k + 1;
  // The room is for one more chunk, if one is left: a thread that waits for
  // none is not woken at each result.
  const bool chunk_left = next_ < plan_->count;
  lock.unlock();
  if (chunk_left) chunk_free_.notify_one();
  return result;
}

void ChunkThreads::End() {
  std::unique_lock<std::mutex> lock(mutex_);
  open_ = false;
  result_ready_.wait(lock, [this] { return busy_ == 0; });
  for (std::optional<ChunkResult>& slot : slots_) slot.reset();
  log_ = nullptr;
  plan_ = nullptr;
  rules_ = nullptr;
}

}  // namespace tierlog
