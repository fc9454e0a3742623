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

// A moment of the system's wall clock: whole seconds after the epoch
// (1970-01-01 00:00:00 UTC) and the nanoseconds past them (0 to 999999999).
struct WallTime {
  int64_t seconds = 0;
  int64_t nanoseconds = 0;
};

// The current local date and time.
DateTime LocalNow();
// The local date and time of `seconds` plus `nanoseconds` (0 to 999999999)
// after the epoch, rounded to the nearest whole second: half a second or more
// counts as the next second, which may carry into the minute, the day, the year.
DateTime LocalDateTimeRounded(int64_t seconds, int64_t nanoseconds);

// `count` ticks of a counter that runs at `frequency` ticks a second (both
// at least 1) as whole milliseconds, rounded down. The product count x 1000
// is never formed, so nothing overflows while the result fits.
int64_t CountInMilliseconds(int64_t count, int64_t frequency);

// What each system supplies (clock_posix.cc, clock_win32.cc):
// The wall clock now.
WallTime WallClockNow();
// The local date and time `seconds` after the epoch, in the system's time zone.
DateTime LocalDateTime(int64_t seconds);
// Milliseconds from an arbitrary start; never goes back.
int64_t MonotonicMilliseconds();

}  // namespace tierlog
