// The local date and time, rounded to the second, on any system.
#include "platform/clock.h"

namespace tierlog {

DateTime LocalDateTimeRounded(int64_t seconds, int64_t nanoseconds) {
  return LocalDateTime(seconds + (nanoseconds >= 500'000'000 ? 1 : 0));
}

DateTime LocalNow() {
  WallTime now = WallClockNow();
  return LocalDateTimeRounded(now.seconds, now.nanoseconds);
}

int64_t CountInMilliseconds(int64_t count, int64_t frequency) {
  return count / frequency * 1000 + count % frequency * 1000 / frequency;
}

}  // namespace tierlog
