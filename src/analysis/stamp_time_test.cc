#include "analysis/stamp_time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace tierlog {
namespace {

TEST(StampTime, MinuteNumbersCountTheCalendar) {
  EXPECT_EQ(MinuteNumber({1970, 1, 1, 0, 0}), 0);
  EXPECT_EQ(MinuteNumber({1969, 12, 31, 23, 59}), -1);
  // 2000 has a 29 February, 1900 and 1994 none.
  EXPECT_EQ(MinuteNumber({2000, 3, 1, 0, 0}) - MinuteNumber({2000, 2, 28, 0, 0}), 2 * 1440);
  EXPECT_EQ(MinuteNumber({1900, 3, 1, 0, 0}) - MinuteNumber({1900, 2, 28, 0, 0}), 1440);
  EXPECT_EQ(MinuteNumber({1995, 1, 1, 0, 0}) - MinuteNumber({1994, 1, 1, 0, 0}), 365 * 1440);
  // And back, on either side of 1970.
  for (const CalendarMinute& m :
       {CalendarMinute{1994, 3, 11, 4, 15}, CalendarMinute{1900, 2, 28, 23, 59},
        CalendarMinute{2000, 2, 29, 0, 0}, CalendarMinute{1969, 12, 31, 23, 59}}) {
    const CalendarMinute back = MinuteOfNumber(MinuteNumber(m));
    EXPECT_EQ(back.year * 100000000LL + back.month * 1000000 + back.day * 10000 + back.hour * 100 +
                  back.minute,
              m.year * 100000000LL + m.month * 1000000 + m.day * 10000 + m.hour * 100 + m.minute);
  }
}

TEST(StampTime, MoreThanAnHourBeforeIsARealDifferenceOfOver60Minutes) {
  struct Case {
    double earlier;
    double later;
    bool expected;
  };
  constexpr Case kCases[] = {
      {9403101500, 9403101600, false},  // an hour
      {9403101500, 9403101601, true},
      {9403102330, 9403110030, false},  // over midnight
      {9403102330, 9403110031, true},
      {9402282330, 9403010030, false},  // the end of a month
      {9602282330, 9603010030, true},   // 1996 has a 29 February
      {9312312330, 9401010030, false},  // the end of a year
      {9312312330, 9401010031, true},
      // The rule orders stamps by their numbers: a line of 00 after lines of
      // 99 is 99 years before them.
      {1010000, 9912312359, true},
      // Fields that are no date stand for an end of the unit they are in.
      {9403102399, 9403110000, false},  // the hour 23:99 as 23:59
      {9403109900, 9403110000, false},  // the hour 99 as 23:59
      {9413010000, 9501010030, false},  // the month 13 as the year's last minute
      {9403320000, 9404010000, false},  // 32 March as the month's last minute
      {9403000000, 9403010100, false},  // the day 00 as the month's first minute
      {9400000000, 9401010100, false},  // the month 00 as the year's first minute
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.earlier) + " " + std::to_string(c.later));
    EXPECT_EQ(MoreThanAnHourBefore(c.earlier, c.later), c.expected);
  }
}

TEST(StampTime, TimesFollowTheOrderOfTheNumbers) {
  // So that the stamps of a stretch of a log all lie within an hour after
  // their smallest one's time when that does. Every number, dates or not,
  // with the years of one hundred (a window of years that crosses one is in
  // that order in each of its two parts).
  std::mt19937_64 random(33);
  std::vector<double> stamps = {-1e12, -1, 0, 0.5, 1e10, 1e12, 9999999999.0};
  for (int i = 0; i < 20000; ++i) {
    // Fields of 00 to 99, the common ones most of the time.
    double stamp = 0;
    for (int field = 0; field < 5; ++field) {
      const auto digits = static_cast<int>(random() % 100);
      stamp = stamp * 100 + (random() % 4 == 0 ? digits : digits % 30);
    }
    stamps.push_back(random() % 8 == 0 ? stamp + 0.25 : stamp);
  }
  std::sort(stamps.begin(), stamps.end());
  for (int first_year : {1900, 2000}) {
    SCOPED_TRACE(first_year);
    for (size_t i = 1; i < stamps.size(); ++i) {
      ASSERT_LE(StampMinutes(stamps[i - 1], first_year), StampMinutes(stamps[i], first_year))
          << std::to_string(stamps[i - 1]) << " " << std::to_string(stamps[i]);
    }
  }
  EXPECT_EQ(StampMinutes(9403110415, 1944), MinuteNumber({1994, 3, 11, 4, 15}));
  EXPECT_EQ(StampMinutes(1403110415, 1944), MinuteNumber({2014, 3, 11, 4, 15}));
  EXPECT_EQ(StampMinutes(1403110415, 1977), MinuteNumber({2014, 3, 11, 4, 15}));
  EXPECT_EQ(StampMinutes(9403110415, 1977), MinuteNumber({1994, 3, 11, 4, 15}));
}

TEST(StampTime, ClockBoundIsAnHourAfterTheClockInTheCenturyNearestIt) {
  struct Case {
    CalendarMinute now;
    double stamp;
    bool ahead;
  };
  constexpr CalendarMinute k1994{1994, 3, 11, 4, 15};
  constexpr CalendarMinute kNewYear2026{2026, 12, 31, 23, 30};
  constexpr Case kCases[] = {
      {k1994, 9403110515, false},  // an hour
      {k1994, 9403110516, true},
      {k1994, 9403110515.75, false},  // a fraction is cut off
      {k1994, 9403120415, true},      // a day
      {k1994, 9403100415, false},
      {k1994, 9903100415, true},   // 1999
      {k1994, 1010000, true},      // 2000
      {k1994, 4312312359, true},   // 2043
      {k1994, 4401010000, false},  // 1944
      {k1994, 9413010000, true},   // the month 13 as 31 December 1994
      {k1994, 1e10, true},         // beyond every date
      {k1994, -1, false},
      {kNewYear2026, 2701010030, false},  // into the next year
      {kNewYear2026, 2701010031, true},
      {kNewYear2026, 9403100415, false},        // 1994
      {kNewYear2026, 7512312359, true},         // 2075
      {kNewYear2026, 7601010000, false},        // 1976
      {{2050, 6, 1, 0, 0}, 9901010000, true},   // 2099
      {{2050, 6, 1, 0, 0}, 1010000, false},     // 2000
      {{1999, 12, 31, 23, 30}, 1010031, true},  // over the turn of the century
      {{1999, 12, 31, 23, 30}, 1010030, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.now.year) + " " + std::to_string(c.stamp));
    EXPECT_EQ(ClockBound(c.now).IsAhead(c.stamp), c.ahead);
  }
  EXPECT_EQ(ClockBound(k1994).clock_text().view(), "03-11-94 (04:15)");
  // A line of 00 after one of 99 is 99 years before it by the numbers, and
  // minutes after it near the clock.
  EXPECT_TRUE(MoreThanAnHourBefore(1010005, 9912312350));
  EXPECT_FALSE(ClockBound(k1994).MoreThanAnHourBefore(1010005, 9912312350));
  EXPECT_TRUE(ClockBound(k1994).MoreThanAnHourBefore(8001010005, 9403192350));
  EXPECT_FALSE(ClockBound().IsAhead(1e10));
  EXPECT_FALSE(ClockBound().IsAhead(9999999999.0));
}

// A clock of a year from 1950 to 2069.
CalendarMinute RandomClock(std::mt19937_64& random) {
  return {1950 + static_cast<int>(random() % 120), 1 + static_cast<int>(random() % 12),
          1 + static_cast<int>(random() % 28), static_cast<int>(random() % 24),
          static_cast<int>(random() % 60)};
}

TEST(StampTime, ClockBoundsNumbersAgreeWithTheCalendar) {
  // The comparisons of numbers that spare most stamps the calendar leave out
  // none that it finds ahead, whatever the clock.
  std::mt19937_64 random(31);
  for (int clock = 0; clock < 200; ++clock) {
    const CalendarMinute now = RandomClock(random);
    const ClockBound bound(now);
    const int64_t limit = MinuteNumber(now) + 60;
    for (int i = 0; i < 500; ++i) {
      double stamp = static_cast<double>(random() % 10000000000);
      if (i % 5 == 0) {
        // Near the clock, in its two-digit year.
        stamp = (now.year % 100) * 1e8 + now.month * 1e6 + now.day * 1e4 +
                static_cast<double>(random() % 10000);
      }
      const bool expected = StampMinutes(stamp, now.year - 50) > limit;
      ASSERT_EQ(bound.IsAhead(stamp), expected) << now.year << " " << std::to_string(stamp);
    }
  }
}

TEST(StampTime, TestingOnlyNewLargestStampsAboveNextTestFindsTheFirstAhead) {
  // The stamps of a stretch of lines, mostly rising, near a random clock and
  // now and then in another hundred years: the first ahead of the clock is
  // found testing only a new largest stamp above NextTest() and every stamp
  // below the largest (a stamp equal to it is as ahead as the one before).
  std::mt19937_64 random(1999);
  for (int round = 0; round < 3000; ++round) {
    const CalendarMinute now = RandomClock(random);
    const ClockBound bound(now);
    int64_t minute = MinuteNumber(now) - 180 + static_cast<int64_t>(random() % 180);
    std::vector<double> stamps;
    for (int i = 0; i < 12; ++i) {
      minute += static_cast<int64_t>(random() % 50) - (random() % 6 == 0 ? 120 : 0);
      const CalendarMinute m = MinuteOfNumber(minute);
      int year = m.year % 100;
      if (random() % 15 == 0) year = static_cast<int>(random() % 100);
      stamps.push_back(year * 1e8 + m.month * 1e6 + m.day * 1e4 + m.hour * 100 + m.minute +
                       (random() % 10 == 0 ? 0.5 : 0));
    }
    int expected = -1;
    for (size_t i = 0; i < stamps.size() && expected < 0; ++i) {
      if (bound.IsAhead(stamps[i])) expected = static_cast<int>(i);
    }
    int found = -1;
    double largest = -std::numeric_limits<double>::infinity();
    double above = bound.NextTest(largest);
    for (size_t i = 0; i < stamps.size() && found < 0; ++i) {
      const double stamp = stamps[i];
      if (stamp > largest) {
        if (stamp > above) {
          if (bound.IsAhead(stamp)) found = static_cast<int>(i);
          above = bound.NextTest(stamp);
        }
        largest = stamp;
      } else if (stamp < largest && bound.IsAhead(stamp)) {
        found = static_cast<int>(i);
      }
    }
    ASSERT_EQ(found, expected) << round;
  }
}

}  // namespace
}  // namespace tierlog
