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

// The current local date and time.
DateTime LocalNow();
// The local date and time of `seconds` plus `nanoseconds` (0 to 999999999)
// after the epoch, rounded to the nearest whole second: half a second or more
// counts as the next second, which may carry into the minute, the day, the year.
DateTime LocalDateTimeRounded(int64_t seconds, int64_t nanoseconds);
// Milliseconds from an arbitrary start; never goes back.
int64_t MonotonicMilliseconds();

}  // namespace tierlog
