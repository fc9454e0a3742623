// The clock against the system's own time.
#include "platform/clock.h"

#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <thread>

namespace tierlog {
namespace {

TEST(Clock, LocalNowIsTheLocalTimeRounded) {
  // The two readings bracket LocalNow(), so its result must fall between them, whatever the time
  // of day.
  time_t before = ::time(nullptr);
  DateTime now = LocalNow();
  time_t after = ::time(nullptr) + 1;  // rounding may move to the next second
  tm fields{};
  fields.tm_year = now.year - 1900;
  fields.tm_mon = now.month - 1;
  fields.tm_mday = now.day;
  fields.tm_hour = now.hour;
  fields.tm_min = now.minute;
  fields.tm_sec = now.second;
  // Leaves it to mktime to find out whether daylight saving time applies.
  fields.tm_isdst = -1;
  time_t seen = ::mktime(&fields);
  EXPECT_GE(seen, before);
  EXPECT_LE(seen, after);
  // Checked on its own, because mktime would turn a second of 60 into the next minute and the
  // comparisons above could still pass.
  EXPECT_GE(now.second, 0);
  EXPECT_LE(now.second, 59);
}

TEST(Clock, HalfASecondOrMoreRoundsUpAndCarries) {
  tm last_second{};  // 31 December 1999, 23:59:59 local time
  last_second.tm_year = 99;
  last_second.tm_mon = 11;
  last_second.tm_mday = 31;
  last_second.tm_hour = 23;
  last_second.tm_min = 59;
  last_second.tm_sec = 59;
  last_second.tm_isdst = -1;
  // Going through mktime makes this second the last of 1999 in the zone the test runs in, so the
  // expected fields hold in any time zone.
  const int64_t seconds = static_cast<int64_t>(::mktime(&last_second));
  struct Case {
    int64_t nanoseconds;
    DateTime expected;
  };
  // The boundary is exactly half a second: 499'999'999 keeps 23:59:59, while 500'000'000 adds a
  // second that carries through every field up to the year.
  const Case kCases[] = {
      {0, {1999, 12, 31, 23, 59, 59}},
      {499'999'999, {1999, 12, 31, 23, 59, 59}},
      {500'000'000, {2000, 1, 1, 0, 0, 0}},
      {999'999'999, {2000, 1, 1, 0, 0, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.nanoseconds);
    DateTime got = LocalDateTimeRounded(seconds, c.nanoseconds);
    EXPECT_EQ(got.year, c.expected.year);
    EXPECT_EQ(got.month, c.expected.month);
    EXPECT_EQ(got.day, c.expected.day);
    EXPECT_EQ(got.hour, c.expected.hour);
    EXPECT_EQ(got.minute, c.expected.minute);
    EXPECT_EQ(got.second, c.expected.second);
  }
}

TEST(Clock, MonotonicMillisecondsAdvance) {
  int64_t first = MonotonicMilliseconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  int64_t second = MonotonicMilliseconds();
  // Rounding both counts down cannot hide part of the wait: 5.9 ms and 25.9 ms become 5 and 25,
  // still 20 apart.
  EXPECT_GE(second - first, 20);
  // Generous for a slow machine, yet a count in microseconds would show about 20'000 and fail.
  EXPECT_LT(second - first, 5000);
}

TEST(Clock, CountInMillisecondsNeverOverflows) {
  struct Case {
    int64_t count;
    int64_t frequency;
    int64_t expected;
  };
  constexpr int64_t kMax = INT64_MAX;
  // Whole seconds and the remainder are converted apart. For kMax, the division gives
  // 3'843'071'682 s and leaves 54'775'807 ticks, which are 22 ms. A remainder one tick short of a
  // second gives 999, never 1000.
  const Case kCases[] = {
      {0, 1000, 0},
      {999, 1000, 999},
      {10'000'000, 10'000'000, 1000},
      {9'999'999, 10'000'000, 999},
      // 49.7 days of milliseconds, where a 32-bit tick count wraps.
      {int64_t{1} << 32, 1000, int64_t{1} << 32},
      // The ACPI timer (3.579545 MHz) and a processor clock of 2.4 GHz, a
      // century after the start; count x 1000 would not fit in 64 bits.
      {11'296'184'929'200'000, 3'579'545, 3'155'760'000'000},
      {11'296'184'929'200'000 + 3'579'544, 3'579'545, 3'155'760'000'999},
      {kMax, 2'400'000'000, 3'843'071'682'022},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(CountInMilliseconds(c.count, c.frequency), c.expected);
  }
}

}  // namespace
}  // namespace tierlog
