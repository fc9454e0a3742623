#include "analysis/log_chunks.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "support/reference_models.h"

namespace tierlog {
namespace {

constexpr size_t npos = std::string_view::npos;

// A cut is taken only where a line starts whatever came before: the lines
// of the text from the cut on are the last lines of the whole text.
TEST(LogChunks, LineStartsAfterXCrLf) {
  struct Case {
    std::string_view bytes;
    size_t first, last;
  };
  const Case kCases[] = {
      {"ab\r\ncd\r\nef", 4, 8},
      {"a\r\n", 3, 3},
      {"\r\n", npos, npos},                          // no X: the CR may follow a kept LF
      {"\r\r\nab", npos, npos},                      // X a CR
      {"a\n\r\nb", npos, npos},                      // X an LF: the CR stays in its line
      {std::string_view("\0\r\nb", 4), npos, npos},  // X a NUL: an LF may stand before it
      {"a\rb\r\n", 5, 5},                            // a bare CR is no cut
      {"a\r\n\nb\r\n", 3, 7},
      {"\x1a\r\nb", 3, 3},  // a Ctrl-Z ends its chunk's text instead
      {"ab", npos, npos},
      {"", npos, npos},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    EXPECT_EQ(FirstLineStart(c.bytes), c.first);
    EXPECT_EQ(LastLineStart(c.bytes), c.last);
    // Whatever stands before, the lines from the cut on stay as they were.
    for (std::string_view before : {std::string_view(), std::string_view("\n"),
                                    std::string_view("x\n"), std::string_view("\n\0", 2)}) {
      if (c.first == npos || c.bytes.find('\x1a') != npos) continue;
      const std::string text = std::string(before) + std::string(c.bytes);
      const auto all = model::Lines(text);
      const auto rest = model::Lines(c.bytes.substr(c.first));
      ASSERT_LE(rest.size(), all.size());
      EXPECT_TRUE(std::equal(rest.rbegin(), rest.rend(), all.rbegin()));
    }
  }
}

// At least two chunks of the size, with a window of at most half one; on
// threads, a chunk at most a thread's share of what is left, so that the
// chunks grow smaller toward the end, down to a sixteenth of the size or two
// windows.
TEST(LogChunks, PlanCutsChunksThatGrowSmallerTowardTheEndOnThreads) {
  struct Case {
    int64_t length, size, window;
    int threads;
    int count;
    int64_t planned_window, smallest;
  };
  constexpr int64_t kMiB = int64_t{1} << 20;
  const Case kCases[] = {
      {100, 50, 10, 1, 2, 10, 50},
      {149, 50, 10, 1, 2, 10, 50},
      {150, 50, 10, 1, 3, 10, 50},
      {99, 50, 10, 1, 0, 0, 0},
      {100, 50, 40, 1, 2, 25, 50},
      {100, 50, 0, 1, 2, 1, 50},
      {0, 50, 10, 1, 0, 0, 0},
      {100, 1, 10, 1, 0, 0, 0},
      {1024 * kMiB, 4 * kMiB, 65536, 1, 256, 65536, 4 * kMiB},
      {1024 * kMiB, 4 * kMiB, 65536, 15, 296, 65536, kMiB / 4},
      {128 * kMiB, 4 * kMiB, 65536, 14, 69, 65536, kMiB / 4},
      {100, 50, 4, 3, 6, 4, 8},        // a third of what is left, down to two windows
      {1000, 100, 40, 4, 10, 40, 80},  // two windows above a sixteenth
      {5, 2, 1, 4, 2, 1, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << c.length << " " << c.size << " " << c.window << " " << c.threads);
    const ChunkPlan plan = ChunkPlan::For(c.length, c.size, c.window, c.threads);
    EXPECT_EQ(plan.count, c.count);
    if (plan.count == 0) continue;
    EXPECT_EQ(plan.window, c.planned_window);
    ASSERT_EQ(plan.starts.size(), static_cast<size_t>(plan.count));
    EXPECT_EQ(plan.Start(0), 0);
    // Each chunk no larger than the one before, and the last, which takes
    // the rest, at least the smallest.
    int64_t before = c.size;
    for (int k = 1; k < plan.count; ++k) {
      const int64_t chunk = plan.Start(k) - plan.Start(k - 1);
      EXPECT_LE(chunk, before);
      EXPECT_GE(chunk, c.smallest);
      EXPECT_GE(chunk, 2 * plan.window);
      before = chunk;
    }
    EXPECT_GE(c.length - plan.Start(plan.count - 1), c.smallest);
  }
}

}  // namespace
}  // namespace tierlog
