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

TEST(LogChunks, PlanCutsAtLeastTwoChunksWithAWindowOfAtMostHalfOne) {
  struct Case {
    int64_t length, size, window;
    int count;
    int64_t planned_window;
  };
  const Case kCases[] = {
      {100, 50, 10, 2, 10},
      {149, 50, 10, 2, 10},
      {150, 50, 10, 3, 10},
      {99, 50, 10, 0, 0},
      {100, 50, 40, 2, 25},
      {100, 50, 0, 2, 1},
      {0, 50, 10, 0, 0},
      {100, 1, 10, 0, 0},
      {int64_t{1} << 30, int64_t{4} << 20, 65536, 256, 65536},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.length << " " << c.size << " " << c.window);
    const ChunkPlan plan = ChunkPlan::For(c.length, c.size, c.window);
    EXPECT_EQ(plan.count, c.count);
    if (plan.count > 0) {
      EXPECT_EQ(plan.window, c.planned_window);
    }
  }
}

}  // namespace
}  // namespace tierlog
