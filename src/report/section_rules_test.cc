/*
 * Runs the shared report rules at the values where their result changes: zero divisors, the two
 * limits of the count format, the 99/100 width change in level texts, the last slot of the fold
 * and subcategory numbers just outside the tables. The helpers are called directly on small
 * hand-made values, without a whole report. Level texts pass through a real writer into a string
 * sink, so the expected strings include the padding. The fold cases share one table, and the later
 * sums depend on the earlier folds.
 */
#include "report/section_rules.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "support/expect_error.h"
#include "support/report_test_data.h"

namespace tierlog {
namespace {

using test::ExpectError;

TEST(SectionRules, QuotientRaisesOverflowForZeroByZeroAndDivisionByZeroOtherwise) {
  EXPECT_DOUBLE_EQ(Quotient(1300, 80), 16.25);
  EXPECT_DOUBLE_EQ(Percent(1, 3), 100.0 / 3.0);
  ExpectError(6, [] { Quotient(0, 0); });
  ExpectError(11, [] { Percent(5, 0); });
  // Negative zero compares equal to 0, so this raises instead of returning an infinity.
  ExpectError(11, [] { Quotient(-5, -0.0); });
}

TEST(SectionRules, CountFormatSwitch) {
  struct Case {
    int32_t total;
    int subcats;
    std::string_view before;
    std::string_view after;
  };
  // With 12 subcategories 100000 gives about 8333 each, below 9000, so that row can switch by the
  // limit on the total alone.
  const Case kCases[] = {
      {27000, 3, kCountTemplate, kCountTemplate},         // exactly 9000 per subcategory
      {27001, 3, kCountTemplate, kGroupedCountTemplate},  // above 9000
      {99999, 12, kCountTemplate, kCountTemplate},
      {100000, 12, kCountTemplate, kGroupedCountTemplate},   // above 99999
      {5, 3, kGroupedCountTemplate, kGroupedCountTemplate},  // never switched back
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.total);
    EXPECT_EQ(SwitchedCountFormat(c.before, c.total, c.subcats), c.after);
  }
  ExpectError(11, [] { SwitchedCountFormat(kCountTemplate, 5, 0); });
}

TEST(SectionRules, LevelTexts) {
  struct Case {
    int level;
    int range_end;
    std::string_view expected;
  };
  // The ends 99 and 100 or more take different templates, and level 0 is an ordinary low level.
  const Case kCases[] = {
      {10, 0, " 10 "},        {100, 0, "100 "},      {10, 20, " 10-20 "}, {1, 5, "  1- 5 "},
      {100, 150, "100-150 "}, {50, 255, " 50-255 "}, {0, 99, "  0-99 "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.expected);
    report_testing::StringSink sink;
    ReportWriter writer(&sink);
    WriteLevelText({static_cast<int16_t>(c.level), static_cast<int16_t>(c.range_end)}, &writer);
    writer.Flush();
    EXPECT_EQ(sink.bytes(), c.expected);
  }
}

TEST(SectionRules, FoldAddsTheRangeIntoItsFirstLevel) {
  std::array<int32_t, kLevelCount> table{};
  for (size_t x = 0; x < table.size(); ++x) table[x] = 1;
  FoldRange({10, 20}, &table);
  EXPECT_EQ(table[10], 11);
  EXPECT_EQ(table[11], 1);  // the other slots keep their values
  // A later range over that first level adds its folded total.
  FoldRange({5, 15}, &table);
  // Slots 5 to 9 give 5, slot 10 gives its folded 11 and slots 11 to 15 give 5, together 21.
  EXPECT_EQ(table[5], 1 + 1 + 1 + 1 + 1 + 11 + 5);
  FoldRange({30, 0}, &table);
  EXPECT_EQ(table[30], 1);
  // A range end past 255 stops at 255.
  FoldRange({250, 300}, &table);
  // Slots 250 to 255 are six ones; the end 300 is cut to the last slot.
  EXPECT_EQ(table[250], 6);
}

TEST(SectionRules, FoldOutsideThe32BitRangeIsOverflow) {
  ExpectError(6, [] {
    std::array<int32_t, kLevelCount> table{};
    table[1] = std::numeric_limits<int32_t>::max();
    table[2] = 1;
    FoldRange({1, 2}, &table);
  });
}

TEST(SectionRules, SubcategoryNumbersOutsideTheTables) {
  Totals totals;
  totals.class_calls[10] = 4;
  totals.class_minutes[10] = 40;
  ConfigData config;
  config.subcat_name[10] = "Ten";
  EXPECT_EQ(ClassCallsOf(totals, 10), 4);
  EXPECT_EQ(ClassMinutesOf(totals, 10), 40);
  EXPECT_EQ(SubcatNameOf(config, 10), "Ten");
  EXPECT_EQ(ClassCallsOf(totals, 11), 0);
  EXPECT_EQ(ClassMinutesOf(totals, -1), 0);
  EXPECT_EQ(SubcatNameOf(config, 11), "");
}

}  // namespace
}  // namespace tierlog
