// Halves-to-even rounding and range checks.
#include "common/rounding.h"

#include <cmath>

#include "common/error.h"

namespace tierlog {

double RoundHalfEven(double value) {
  double floor = std::floor(value);
  // The difference lies in 0 up to 1 for negative values too, because floor goes down: -2.6 gives
  // -3 and 0.4.
  double diff = value - floor;
  if (diff > 0.5) return floor + 1;
  if (diff < 0.5) return floor;
  // Exactly halfway: 2.5 keeps 2, while -1.5 has the even floor -2 and keeps it.
  return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

int16_t RoundToInt16(double value) {
  double rounded = RoundHalfEven(value);
  // Written as a negated "inside" test because every comparison with NaN is false; NaN therefore
  // raises too.
  if (!(rounded >= -32768.0 && rounded <= 32767.0)) Raise(ErrorCode::kOverflow);
  return static_cast<int16_t>(rounded);
}

int32_t RoundToInt32(double value) {
  double rounded = RoundHalfEven(value);
  if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) Raise(ErrorCode::kOverflow);
  return static_cast<int32_t>(rounded);
}

int32_t CheckedAdd(int32_t a, int32_t b) {
  int32_t sum;
  if (__builtin_add_overflow(a, b, &sum)) Raise(ErrorCode::kOverflow);
  return sum;
}

}  // namespace tierlog
