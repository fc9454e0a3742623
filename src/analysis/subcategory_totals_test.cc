/*
 * Calls and minutes of a few levels go through ComputeTotals, and the sums are checked against
 * numbers worked out by hand. Each test lists sparse rows, which TotalsOf spreads over zeroed
 * tables, so a level without a row adds nothing. One test follows a mixed set through the totals,
 * one takes corner cases such as empty input, and the last expects error 6 when a sum leaves the
 * 32-bit range.
 */
#include "analysis/subcategory_totals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/expect_error.h"

namespace tierlog {
namespace {

struct Level {
  size_t level;
  int16_t subcat;  // 0: no subcategory
  int32_t calls, minutes;
};

Totals TotalsOf(const std::vector<Level>& levels) {
  LevelClassTable level_class{};
  level_class[0] = 1;
  LevelTables tables;
  for (const Level& l : levels) {
    // Level 0 keeps subcategory 1 whatever its row says. A second row for a level would replace
    // the first, not add to it.
    if (l.level != 0) level_class[l.level] = l.subcat;
    tables.level_calls[l.level] = l.calls;
    tables.level_minutes[l.level] = l.minutes;
  }
  return ComputeTotals(level_class, tables);
}

TEST(SubcategoryTotals, FoldsUndefinedLevelsIntoTheFirstSubcategory) {
  Totals t = TotalsOf({{0, 1, 2, 1},
                       {10, 1, 3, 30},
                       {20, 2, 4, 40},
                       {30, 3, 5, 50},
                       {50, 0, 6, 60},
                       {255, 10, 7, 70}});
  // Entry 0 keeps its 6 calls and 60 minutes although the same amounts are also folded into entry
  // 1.
  EXPECT_EQ(t.class_calls[0], 6);
  EXPECT_EQ(t.class_minutes[0], 60);
  EXPECT_EQ(t.class_calls[1], 2 + 3 + 6);
  EXPECT_EQ(t.class_minutes[1], 1 + 30 + 60);
  EXPECT_EQ(t.class_calls[2], 4);
  EXPECT_EQ(t.class_calls[3], 5);
  EXPECT_EQ(t.class_calls[10], 7);
  for (size_t c = 4; c < 10; ++c) EXPECT_EQ(t.class_calls[c], 0);
  EXPECT_EQ(t.classified_calls, 4 + 5 + 7);
  EXPECT_EQ(t.classified_minutes, 40 + 50 + 70);
  EXPECT_EQ(t.total_calls, 27);
  // Entry 0 must stay out of this sum: 11 + 16 is already 27, with level 50's 6 calls inside the
  // 11.
  EXPECT_EQ(t.total_calls, t.class_calls[1] + t.classified_calls);
  EXPECT_EQ(t.total_minutes, 1 + 30 + 40 + 50 + 60 + 70);
}

TEST(SubcategoryTotals, EdgeCases) {
  struct Case {
    std::string_view name;
    std::vector<Level> levels;
    int32_t total_minutes, class_calls_1, classified_calls;
  };
  const Case kCases[] = {
      {"aborted log-ins only", {{0, 1, 9, 0}}, 0, 9, 0},
      {"minutes only at undefined levels", {{77, 0, 1, 12}}, 12, 1, 0},
      {"minutes that cancel out", {{10, 1, 1, 5}, {20, 2, 1, -5}}, 0, 1, 1},
      {"level 0 belongs to the first subcategory", {{0, 1, 4, 4}, {20, 2, 1, 1}}, 5, 4, 1},
      {"nothing at all", {}, 0, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Totals t = TotalsOf(c.levels);
    EXPECT_EQ(t.total_minutes, c.total_minutes);
    EXPECT_EQ(t.class_calls[1], c.class_calls_1);
    EXPECT_EQ(t.classified_calls, c.classified_calls);
  }
}

TEST(SubcategoryTotals, SumsBeyond32BitsRaiseOverflow) {
  struct Case {
    std::string_view name;
    std::vector<Level> levels;
  };
  // In the downward case INT32_MIN and -1 each fit their own subcategory, and only the last
  // addition, of subcategory 1 and the classified sum, overflows.
  const Case kCases[] = {
      {"total calls", {{10, 2, INT32_MAX, 0}, {20, 3, 1, 0}}},
      {"one subcategory's minutes", {{10, 2, 0, INT32_MAX}, {20, 2, 0, 1}}},
      {"classified minutes", {{10, 2, 0, INT32_MAX}, {20, 3, 0, 1}}},
      {"the fold into subcategory 1", {{50, 0, INT32_MAX, 0}, {10, 1, 1, 0}}},
      {"total minutes, downwards", {{10, 1, 0, INT32_MIN}, {20, 2, 0, -1}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    test::ExpectError(6, [&] { TotalsOf(c.levels); });
  }
}

}  // namespace
}  // namespace tierlog
