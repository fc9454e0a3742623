// The local date and time and a monotonic millisecond count on POSIX.
#include "platform/clock.h"

#include <time.h>

namespace tierlog {

DateTime LocalNow() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  // Round to the nearest whole second before breaking the time down.
  time_t seconds = now.tv_sec + (now.tv_nsec >= 500'000'000L ? 1 : 0);
  tm local{};
  ::localtime_r(&seconds, &local);
  DateTime result;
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
  return static_cast<int64_t>(now.tv_sec) * 1000 + static_cast<int64_t>(now.tv_nsec) / 1'000'000;
}

}  // namespace tierlog
