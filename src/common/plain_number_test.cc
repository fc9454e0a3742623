/*
 * Checks PlainNumber on whole numbers, which print without a point even at the 32-bit limits, and
 * on fractions, where the zero before the point is dropped after either sign.
 */
#include "common/plain_number.h"

#include <gtest/gtest.h>

namespace tierlog {
namespace {

TEST(PlainNumber, SignPositionDigitsAndOneBlank) {
  EXPECT_EQ(PlainNumber(5), " 5 ");
  EXPECT_EQ(PlainNumber(0), " 0 ");
  EXPECT_EQ(PlainNumber(-5), "-5 ");
  EXPECT_EQ(PlainNumber(123456), " 123456 ");
  EXPECT_EQ(PlainNumber(2147483647), " 2147483647 ");
  EXPECT_EQ(PlainNumber(-2147483648.0), "-2147483648 ");
  EXPECT_EQ(PlainNumber(3.0), " 3 ");
  EXPECT_EQ(PlainNumber(0.5), " .5 ");
  EXPECT_EQ(PlainNumber(-0.25), "-.25 ");
  EXPECT_EQ(PlainNumber(1.5), " 1.5 ");
}

}  // namespace
}  // namespace tierlog
