// The local date and time and a monotonic millisecond count on POSIX.
#include <time.h>

#include "platform/clock.h"

namespace tierlog {

DateTime LocalDateTimeRounded(int64_t seconds, int64_t nanoseconds) {
  time_t rounded = static_cast<time_t>(seconds + (nanoseconds >= 500'000'000 ? 1 : 0));
  tm local{};
  ::localtime_r(&rounded, &local);
  DateTime result;
  result.year = local.tm_year + 1900;
  result.month = local.tm_mon + 1;
  result.day = local.tm_mday;
  result.hour = local.tm_hour;
  result.minute = local.tm_min;
  result.second = local.tm_sec;
  return result;
}

DateTime LocalNow() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return LocalDateTimeRounded(static_cast<int64_t>(now.tv_sec), static_cast<int64_t>(now.tv_nsec));
}

int64_t MonotonicMilliseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + static_cast<int64_t>(now.tv_nsec) / 1'000'000;
}

}  // namespace tierlog
