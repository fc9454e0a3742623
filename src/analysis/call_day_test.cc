/*
 * Checks the conversions between days, stamps and their texts, mostly by tables of cases. A day
 * text that is accepted is also written back, so reading and writing must agree. Clock times are
 * tried on both sides of a day's last minute and of a century's turn. The tests share no state and
 * can run in any order.
 */
#include "analysis/call_day.h"

#include <gtest/gtest.h>

namespace tierlog {
namespace {

TEST(CallDay, DayTextsReadAsTheDatesTheyAre) {
  struct Case {
    std::string_view text;
    std::optional<CallDay> day;
  };
  const Case kCases[] = {
      {"03-01-94", 940301},       {"12-31-99", 991231},       {"01-01-00", 101},
      {"02-29-92", 920229},  // leap years: every fourth, 00 among them
      {"02-29-00", 229},          {"02-29-93", std::nullopt}, {"04-31-94", std::nullopt},
      {"13-01-94", std::nullopt}, {"00-01-94", std::nullopt}, {"01-00-94", std::nullopt},
      {"00-00-00", kUndatedDay},  {"3-01-94", std::nullopt},  {"03-01-1994", std::nullopt},
      {"03/01/94", std::nullopt}, {" 3-01-94", std::nullopt}, {"", std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DayFromText(c.text), c.day);
    // kUndatedDay is a value, not nullopt, so "00-00-00" is written back as well.
    if (c.day) {
      EXPECT_EQ(DayText(*c.day), c.text);
    }
  }
}

TEST(CallDay, DaysBoundTheStampsOfTheirMinutes) {
  EXPECT_EQ(FirstStampOf(940301), 9403010000.0);
  EXPECT_EQ(LastStampOf(940301), 9403012359.0);
  EXPECT_EQ(DaysInMonth(94, 2), 28);
  EXPECT_EQ(DaysInMonth(96, 2), 29);
  EXPECT_EQ(DaysInMonth(94, 12), 31);
  EXPECT_EQ(PreviousDay(940302), 940301);
  // The steps back cross a month's end, a leap February, a year's end and the turn from 00 to 99.
  EXPECT_EQ(PreviousDay(940301), 940228);
  EXPECT_EQ(PreviousDay(960301), 960229);
  EXPECT_EQ(PreviousDay(940101), 931231);
  EXPECT_EQ(PreviousDay(101), 991231);
}

TEST(CallDay, OnlyStampsOfADateAndTimeHaveTheirText) {
  struct Case {
    double stamp;
    std::string_view text;  // empty: none
  };
  // The refused stamps have, in order, minute 60, hour 24, February 30, a fraction, no date, parts
  // all out of range, and a negative sign.
  constexpr Case kCases[] = {
      {9403302158.0, "03-30-94 (21:58)"},
      {1010000.0, "01-01-00 (00:00)"},
      {9403302160.0, ""},
      {9403302458.0, ""},
      {9402302158.0, ""},
      {940330215.8, ""},
      {0, ""},
      {9999999999.0, ""},
      {-9403302158.0, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.stamp);
    std::optional<StampText> text = StampTextOf(c.stamp);
    EXPECT_EQ(text ? std::string(text->view()) : "", c.text);
  }
}

// The clock gives its year in full, a day of the logs two digits: the day's
// century is the one nearest the clock's year.
TEST(CallDay, TheClockIsAfterADayOfTheCenturyNearestIt) {
  struct Case {
    double clock;
    CallDay day;
    bool after;
  };
  // Hour 24 in 199403312400 is no real time, but the stamps compare as numbers, so it lies after
  // 2359. For the clock in 1999, day 101 is in 2000 and still to come.
  constexpr Case kCases[] = {
      {199404010415, 940331, true},  {199403312359, 940331, false},
      {199403312400, 940331, true},  {202701031321, 940331, true},
      {201001010000, 991231, true},  {199912310000, 101, false},
      {200001020000, 101, true},     {209901010000, 940101, true},
      {204401010000, 940101, false},  // 1994 and 2094 as near: the later
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.clock) + " " + std::to_string(c.day));
    EXPECT_EQ(ClockAfterDay(c.clock, c.day), c.after);
  }
  EXPECT_EQ(ClockStamp(1994, 3, 30, 4, 15), 199403300415.0);
  EXPECT_EQ(ClockStampText(199403300415.0), "03-30-1994 (04:15)");
  EXPECT_EQ(ClockStampText(202701031321.0), "01-03-2027 (13:21)");
}

}  // namespace
}  // namespace tierlog
