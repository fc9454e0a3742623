// The clock against the system's own time.
#include "platform/clock.h"

#include <time.h>

#include <gtest/gtest.h>

namespace tierlog {
namespace {

TEST(Clock, LocalNowIsTheLocalTimeRounded) {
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
  fields.tm_isdst = -1;
  time_t seen = ::mktime(&fields);
  EXPECT_GE(seen, before);
  EXPECT_LE(seen, after);
  EXPECT_GE(now.second, 0);
  EXPECT_LE(now.second, 59);
}

TEST(Clock, MonotonicMillisecondsAdvance) {
  int64_t first = MonotonicMilliseconds();
  timespec pause{0, 20'000'000};
  ::nanosleep(&pause, nullptr);
  int64_t second = MonotonicMilliseconds();
  EXPECT_GE(second - first, 20);
  EXPECT_LT(second - first, 5000);
}

}  // namespace
}  // namespace tierlog
