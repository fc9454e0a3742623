// The run's chunk threads: the results that wait are bounded over every log
// begun, and the next log is begun on the merging thread once a log's chunks
// are all handed out.
#include "analysis/chunk_threads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#include "support/caller_log.h"
#include "support/text_log_file.h"

namespace tierlog {
namespace {

constexpr int64_t kCutWindow = 100;
constexpr int64_t kChunkSize = 300;

// A log whose chunks are noted as their scans begin: every read longer than
// a cut's window is a chunk's own, the first at the chunk's first byte.
class NotedLog : public test::TextLogFile {
 public:
  explicit NotedLog(std::string_view text)
      : TextLogFile(text), plan_(ChunkPlan::For(Length(), kChunkSize, kCutWindow)) {}

  const ChunkPlan& plan() const { return plan_; }
  size_t ReadAt(int64_t offset, char* buffer, size_t size) override {
    if (size > static_cast<size_t>(kCutWindow)) {
      std::lock_guard<std::mutex> lock(mutex_);
      starts_.insert(offset);
    }
    return TextLogFile::ReadAt(offset, buffer, size);
  }
  // How many chunks' scans have begun.
  int Begun() {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(starts_.size());
  }

 private:
  ChunkPlan plan_;
  std::mutex mutex_;
  std::set<int64_t> starts_;
};

const ChunkRules& Rules() {
  static const ChunkRules rules{"      Minutes Used:", 0, &HostKernels(), size_t{64} << 10,
                                ClockBound()};
  return rules;
}

// Takes every result of `log` in order and checks it against the chunk
// scanned here.
void TakeAll(NotedLog* log, ChunkResults* results) {
  for (int k = 0; k < log->plan().count; ++k) {
    SCOPED_TRACE(k);
    const ChunkResult taken = results->Take(k);
    ChunkResult here;
    ScanChunk(log, log->plan(), k, Rules(), &here);
    EXPECT_EQ(taken.outcome, ChunkedScan::kScanned);
    EXPECT_EQ(taken.begin, here.begin);
    EXPECT_EQ(taken.end, here.end);
    EXPECT_EQ(taken.lines, here.lines);
    EXPECT_EQ(taken.counts.level_calls, here.counts.level_calls);
  }
  results->Done();
}

// While nothing is taken, the threads scan as many chunks as the window
// holds, counted over both logs; then the rest, as the results are taken.
TEST(ChunkThreads, TheWindowOfResultsCountsTheChunksOfEveryLogBegun) {
  NotedLog first(test::CallsOfSize(6 * kChunkSize + kChunkSize / 2));
  NotedLog second(test::CallsOfSize(6 * kChunkSize + kChunkSize / 2, 500));
  ASSERT_EQ(first.plan().count, 6);
  ASSERT_EQ(second.plan().count, 6);
  ChunkThreads pool(2);
  const int window = 2 * ChunkThreads::kWindowPerThread;
  ASSERT_LT(first.plan().count, window);
  std::unique_ptr<ChunkResults> first_results = pool.Begin(&first, first.plan(), Rules());
  std::unique_ptr<ChunkResults> second_results = pool.Begin(&second, second.plan(), Rules());
  ASSERT_NE(first_results, nullptr);
  ASSERT_NE(second_results, nullptr);
  // Until the window is full, and a while after, in which a thread that
  // took a chunk beyond it would have begun its scan.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (first.Begun() + second.Begun() < window && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(first.Begun(), first.plan().count);
  EXPECT_EQ(second.Begun(), window - first.plan().count);

  TakeAll(&first, first_results.get());
  TakeAll(&second, second_results.get());
  EXPECT_EQ(second.Begun(), second.plan().count);
}

// The call that begins the next log comes on the merging thread, within a
// Take() once the last chunk is handed out (which the window allows when
// all but the window's worth are taken); results done with before that
// never make it.
TEST(ChunkThreads, TheNextLogIsBegunOnTheMergingThreadOnceTheChunksAreHandedOut) {
  NotedLog log(test::CallsOfSize(20 * kChunkSize + kChunkSize / 2));
  ASSERT_EQ(log.plan().count, 20);
  const int window = 2 * ChunkThreads::kWindowPerThread;
  ChunkThreads pool(2);

  int calls = 0;
  int taken = 0;
  int taken_at_call = -1;
  std::thread::id called_on;
  std::unique_ptr<ChunkResults> results = pool.Begin(&log, log.plan(), Rules(), [&] {
    ++calls;
    taken_at_call = taken;
    called_on = std::this_thread::get_id();
  });
  for (int k = 0; k < log.plan().count; ++k, ++taken) results->Take(k);
  results->Done();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(called_on, std::this_thread::get_id());
  EXPECT_GE(taken_at_call, log.plan().count - window);

  calls = 0;
  results = pool.Begin(&log, log.plan(), Rules(), [&] { ++calls; });
  results->Take(0);
  results->Done();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  TakeAll(&log, pool.Begin(&log, log.plan(), Rules()).get());
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace tierlog
