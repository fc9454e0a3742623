// The wall clock, the local time and a monotonic millisecond count on POSIX.
#include <time.h>

#include "platform/clock.h"

namespace tierlog {

WallTime WallClockNow() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return {static_cast<int64_t>(now.tv_sec), static_cast<int64_t>(now.tv_nsec)};
}

DateTime LocalDateTime(int64_t seconds) {
  time_t when = static_cast<time_t>(seconds);
  // localtime_r fills this caller-owned struct, not a buffer shared between calls.
  tm local{};
  ::localtime_r(&when, &local);
  DateTime result;
  // tm_year counts from 1900 and tm_mon from 0, so 99 and 11 mean December 1999.
  result.year = local.tm_year + 1900;
  result.month = local.tm_mon + 1;
  result.day = local.tm_mday;
  result.hour = local.tm_hour;
  result.minute = local.tm_min;
  result.second = local.tm_sec;
  return result;
}

int64_t MonotonicMilliseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  // Widened before the multiplication, so a narrower time_t cannot overflow. 12 s and 345'678'901
  // ns give 12'345.
  return static_cast<int64_t>(now.tv_sec) * 1000 + static_cast<int64_t>(now.tv_nsec) / 1'000'000;
}

}  // namespace tierlog
