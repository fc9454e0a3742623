// The clock: the local date and time for the error log, and a monotonic
// millisecond count for throttling screen output.
#pragma once

#include <cstdint>

namespace tierlog {

struct DateTime {
  int year = 0;    // four digits
  int month = 0;   // 1..12
  int day = 0;     // 1..31
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
  int second = 0;  // 0..59, rounded to the nearest whole second
};

DateTime LocalNow();
int64_t MonotonicMilliseconds();

}  // namespace tierlog
