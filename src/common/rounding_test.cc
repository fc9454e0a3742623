/*
 * Checks the rounding functions through their 16-bit and 32-bit forms, then CheckedAdd. The cases
 * sit close to the limits, because the range is tested after rounding: a value slightly outside
 * may still round to one that fits.
 */
#include "common/rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/expect_error.h"

namespace tierlog {
namespace {

using test::ExpectError;

TEST(Rounding, HalvesGoToTheEvenNeighbour) {
  struct Case {
    double value;
    int32_t expected;
  };
  constexpr Case kCases[] = {
      {0, 0},
      {0.4, 0},
      {0.5, 0},
      {1.5, 2},
      {2.5, 2},
      {3.5, 4},
      {2.6, 3},
      {-0.5, 0},
      {-1.5, -2},
      {-2.5, -2},
      {-2.6, -3},
      {22.5, 22},
      {23.5, 24},
      {2147483647.4, 2147483647},
      {-2147483648.5, std::numeric_limits<int32_t>::min()},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(RoundToInt32(c.value), c.expected);
  }
  EXPECT_EQ(RoundToInt16(32767.4), 32767);
  // -32768.5 is below the range, but its even neighbour is -32768, which fits.
  EXPECT_EQ(RoundToInt16(-32768.5), -32768);
  EXPECT_EQ(RoundToInt16(300.5), 300);
}

TEST(Rounding, ValueOutsideTheFieldIsOverflow) {
  const double kNan = std::numeric_limits<double>::quiet_NaN();
  // 2147483647.5 is halfway between an odd and an even number and goes up to 2147483648, one too
  // many; 2147483647.4 in the table above still fits.
  for (double value : {2147483647.5, -2147483649.0, 1e300, kNan}) {
    SCOPED_TRACE(value);
    ExpectError(6, [&] { RoundToInt32(value); });
  }
  for (double value : {32767.5, -32769.0, kNan}) {
    SCOPED_TRACE(value);
    ExpectError(6, [&] { RoundToInt16(value); });
  }
}

TEST(Rounding, CheckedAddRefusesToWrap) {
  EXPECT_EQ(CheckedAdd(2147483646, 1), 2147483647);
  EXPECT_EQ(CheckedAdd(-5, 5), 0);
  ExpectError(6, [] { CheckedAdd(2147483647, 1); });
  // The lower limit is tried as well, since a sum can leave the range on either side.
  ExpectError(6, [] { CheckedAdd(std::numeric_limits<int32_t>::min(), -1); });
}

}  // namespace
}  // namespace tierlog
