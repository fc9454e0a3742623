// Rounding a double to a whole number for a 16-bit or 32-bit store: to the
// nearest whole number, a value exactly halfway going to the even neighbour.
#pragma once

#include <cstdint>

namespace tierlog {

// Both raise Error(6) when the rounded value does not fit, or for NaN.
int16_t RoundToInt16(double value);
int32_t RoundToInt32(double value);

// Halves-to-even rounding without a range check.
double RoundHalfEven(double value);

// Adds two counts; raises Error(6) instead of leaving the 32-bit range.
int32_t CheckedAdd(int32_t a, int32_t b);

}  // namespace tierlog
