/*
 * Feeds short texts to NumericValue and compares the results exactly. One table covers the decimal
 * and "&" forms, including where reading stops; two further tests cover the sign of zero and
 * overflow, which a plain comparison of values can't show.
 */
#include "common/numeric_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>

#include "support/expect_error.h"

namespace tierlog {
namespace {

using test::ExpectError;

struct Case {
  std::string_view text;
  double expected;
};

TEST(NumericValue, ReadsTheNumberAtTheStartOfTheText) {
  constexpr Case kCases[] = {
      {"", 0},
      {"abc", 0},
      {"10", 10},
      {"10 New callers", 10},
      {"5 1", 51},  // blanks inside the number are ignored
      {" \t\r\n7", 7},
      {"1\n2\r3", 123},
      {"-12.5", -12.5},
      {"+3", 3},
      {"- 4", -4},
      {".5", 0.5},
      {"0.4 x", 0.4},
      {"1.2.3", 1.2},  // a second point ends the number
      {"1e3", 1000},
      {"1E+2", 100},
      {"25d-1", 2.5},
      {"2D 2", 200},
      {"1e", 1},
      {"1e+", 1},
      {"12abc", 12},
      {"+-5", 0},
      {"-", 0},
      {".", 0},
      {"-0", 0},
      {"&H1F", 31},
      {"&hff", 255},
      {"&O17", 15},
      {"&17", 15},
      {"  &H10", 16},
      {"&H 10", 0},  // no blanks are skipped after "&"
      {"&18", 1},    // 8 is not an octal digit
      {"&", 0},
      {"&x", 0},
      {"1e-400", 0},
      {"000000000000000000000000000001", 1},
      {"1e0000000000000000000003", 1000},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(NumericValue(c.text), c.expected);
  }
}

// The table above can't prove this, since -0.0 == 0.0 holds; signbit tells the two apart.
TEST(NumericValue, NeverGivesNegativeZero) {
  EXPECT_FALSE(std::signbit(NumericValue("-0")));
  EXPECT_FALSE(std::signbit(NumericValue("-0.0e5")));
}

TEST(NumericValue, ValueBeyondTheDoubleRangeIsOverflow) {
  // The last text has a 20-digit exponent, of which the reader keeps 12 digits. That is still far
  // out of range, so cutting it doesn't hide the overflow.
  for (std::string_view text : {"1e309", "-1e400", "9e99999999999999999999"}) {
    SCOPED_TRACE(text);
    ExpectError(6, [&] { NumericValue(text); });
  }
}

}  // namespace
}  // namespace tierlog
