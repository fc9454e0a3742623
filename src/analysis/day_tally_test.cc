#include "analysis/day_tally.h"

#include <gtest/gtest.h>

#include "analysis/scan_state.h"
#include "support/expect_error.h"

namespace tierlog {
namespace {

TEST(DayTally, EachDayIsCreditedWithTheChangeOfTheTables) {
  LevelTables before;
  before.level_calls[10] = 100;  // the history's: not the day's
  before.level_minutes[10] = 900;
  before.new_user_aborts = 3;
  LevelTables now = before;
  now.level_calls[10] += 2;
  now.level_minutes[10] += 30;
  now.level_minutes[0] += 1;  // minutes without a call still count
  now.new_user_aborts = 4;
  DayTally tally;
  tally.Credit(940302, before, now, before.new_user_aborts, now.new_user_aborts);
  tally.Credit(940301, before, before, 0, 0);  // nothing: no day
  tally.Add(940301, 20, 1, 5);
  tally.Add(940302, 10, 1, -2);
  tally.AddAborts(940301, 0);
  EXPECT_EQ(tally.Days(),
            (std::vector<DayCounts>{
                {.day = 940301, .levels = {{20, 1, 5}}, .new_user_aborts = 0},
                {.day = 940302, .levels = {{0, 0, 1}, {10, 3, 28}}, .new_user_aborts = 1},
            }));
}

TEST(DayTally, ManyCreditsOfFewDaysTakeTheRoomOfTheirDays) {
  DayTally tally;
  for (int i = 0; i < 100000; ++i) {
    tally.Add(940300 + 1 + i % 3, static_cast<int16_t>(i % 5), 1, 2);
    if (i % 7 == 0) tally.AddAborts(940301 + i % 2, 1);
  }
  tally.Add(940304, 1, 1, 1);
  tally.AddAborts(940305, 2);
  const std::vector<DayCounts> days = tally.Days();
  ASSERT_EQ(days.size(), 5u);
  int64_t calls = 0;
  int64_t aborts = 0;
  for (const DayCounts& day : days) {
    for (const LevelCount& count : day.levels) calls += count.calls;
    aborts += day.new_user_aborts;
  }
  EXPECT_EQ(calls, 100001);
  EXPECT_EQ(aborts, 14286 + 2);
  EXPECT_EQ(days[0].levels.size(), 5u);
  EXPECT_EQ(days[3].day, 940304);
  EXPECT_EQ(days[4].new_user_aborts, 2);
  EXPECT_TRUE(days[4].levels.empty());
}

TEST(DayTally, ADayCountBeyondTheLedgersRangeIsAnOverflow) {
  DayTally tally;
  tally.Add(940301, 10, int64_t{1} << 31, 0);
  test::ExpectError(6, [&] { tally.Days(); });
  test::ExpectError(6, [&] { tally.CheckRanges(); });
  DayTally aborts;
  aborts.Add(940301, 10, 1, -(int64_t{1} << 31));
  aborts.CheckRanges();
  aborts.AddAborts(940302, -(int64_t{1} << 31) - 1);
  test::ExpectError(6, [&] { aborts.CheckRanges(); });
}

// A stretch's credits (a chunk's) join the run's tally; days of the whole
// century and the undated calls keep their order.
TEST(DayTally, AStretchsCreditsJoinTheTallyInTheOrderOfTheDays) {
  DayCredits credits;
  using Count = DayCredits::Count;
  credits.counts = {Count::Of(991231, 1, 0, -4), Count::Of(991231, 255, 2, 0),
                    Count::Of(kUndatedDay, 1, 0, -4), Count::Of(kUndatedDay, 255, 2, 0)};
  credits.aborts = {{991231, 3}};
  DayTally tally;
  tally.Add(101, 7, 1, 1);
  tally.Add(credits);
  EXPECT_EQ(tally.Days(),
            (std::vector<DayCounts>{
                {.day = kUndatedDay, .levels = {{1, 0, -4}, {255, 2, 0}}, .new_user_aborts = 0},
                {.day = 101, .levels = {{7, 1, 1}}, .new_user_aborts = 0},
                {.day = 991231, .levels = {{1, 0, -4}, {255, 2, 0}}, .new_user_aborts = 3},
            }));
}

// What a log read again from its start had credited is taken back, whatever
// way it came; what was kept before the mark, or after Keep(), stays.
TEST(DayTally, WhatIsAddedAfterTheMarkIsTakenBack) {
  DayTally tally;
  tally.Add(940301, 10, 5, 50);
  tally.AddAborts(940301, 1);
  const std::vector<DayCounts> before = tally.Days();

  tally.Mark();
  tally.Add(940301, 10, 1, 7);
  tally.Add(940302, 30, int64_t{3} << 32, -(int64_t{5} << 32));  // a new day and level
  tally.AddAborts(940301, 2);
  LevelTables start;
  LevelTables now;
  now.level_calls[20] = 4;
  tally.Credit(940303, start, now, 0, 3);
  DayCredits credits;
  credits.counts = {DayCredits::Count::Of(940301, 10, 2, 2),
                    DayCredits::Count::Of(940304, 255, 1, 0)};
  credits.aborts = {{940304, 6}};
  tally.Add(credits);
  EXPECT_EQ(tally.Rows(), 7u);
  tally.TakeBack();
  EXPECT_EQ(tally.Days(), before);
  EXPECT_EQ(tally.Rows(), 2u);

  tally.Mark();
  tally.Add(940305, 10, 1, 1);
  tally.Keep();
  tally.TakeBack();  // nothing noted any more
  tally.Mark();
  tally.Add(940301, 10, 1, 1);
  tally.Mark();  // a new mark forgets the notes before it
  tally.TakeBack();
  EXPECT_EQ(tally.Days(), (std::vector<DayCounts>{
                              {.day = 940301, .levels = {{10, 6, 51}}, .new_user_aborts = 1},
                              {.day = 940305, .levels = {{10, 1, 1}}, .new_user_aborts = 0},
                          }));
}

}  // namespace
}  // namespace tierlog
