/*
 * Checks the text that a number gives under a numeric template, by fixed tables, by a second
 * computation of the rounding and by a sweep over magnitudes. The tables pin whole strings, so a
 * wrong fill, sign or literal fails like a wrong digit. The rounding tests rest on printf's exact
 * decimal expansion of a double, which lets them tell a true half from a value just beside it. The
 * tests share no changing state and can run in any order.
 */
#include "report/numeric_template.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include "support/expect_error.h"
#include "support/template_text.h"

namespace tierlog {
namespace {

using test::FormatUnderTemplate;

struct Case {
  std::string_view numeric_template;
  double value;
  std::string_view expected;
};

// These repeat the classified_share templates of the Connections and Time sections; a change there
// has to be made here too, or the tables go on testing the old text.
constexpr std::string_view kPercentOfCalls = "###.#_%_ _o_f_ _C_l_a_s_s_i_f_i_e_d_ _C_a_l_l_s";
constexpr std::string_view kPercentOfTime = "###.#_%_ _o_f_ _C_l_a_s_s_i_f_i_e_d_ _T_i_m_e";

TEST(NumericTemplate, ProgramTemplates) {
  // A comma counts as a position, so "######," has seven: "123,456" just fits and "1,234,567" gets
  // the "%". The double just below 12.25 is 12.2499999999999982...; its 16 digits already round up
  // to 12.25, and the second rounding then gives 12.3.
  const Case kCases[] = {
      {"#######_ _ ", 0, "      0  "},
      {"#######_ _ ", 1234, "   1234  "},
      {"#######_ _ ", 12345678, "%12345678  "},
      {"######,_ _ ", 999, "    999  "},
      {"######,_ _ ", 1234, "  1,234  "},
      {"######,_ _ ", 123456, "123,456  "},
      {"######,_ _ ", 1234567, "%1,234,567  "},
      {"#######_ ", 1234, "   1234 "},
      {"#######", 54321, "  54321"},
      {"#######", 0, "      0"},
      {"###.#", 0, "  0.0"},
      {"###.#", 4.65, "  4.7"},
      {"###.#", 12, " 12.0"},
      {"###.#", 1234.56, "%1234.6"},
      {"###.#", 12.25, " 12.3"},
      {"###.#", std::nextafter(12.25, 0.0), " 12.3"},
      {"###.#", 0.5, "  0.5"},
      {"###.#", -5, " -5.0"},
      {"###.#", -0.5, " -0.5"},
      {"###.#_%", 0, "  0.0%"},
      {"###.#_%", 100, "100.0%"},
      {"###.#_%_ ", 12.25, " 12.3% "},
      {"###.#_%_ ", 0.04, "  0.0% "},
      {"###.#_%_ ", 0.05, "  0.1% "},
      {"###.#_%_ ", 100.0 / 3.0, " 33.3% "},
      {"###.#_%_ ", 99.96, "100.0% "},
      {"###.#_%_ _ ", 0, "  0.0%  "},
      {"###.#_%_ _ ", 45.678, " 45.7%  "},
      {kPercentOfCalls, 12.25, " 12.3% of Classified Calls"},
      {kPercentOfTime, 12.25, " 12.3% of Classified Time"},
      {"####", 7, "   7"},
      {"###_ ", 7, "  7 "},
      {"###_-", 7, "  7-"},
      {"##_ ", 7, " 7 "},
  };
  for (const Case& c : kCases) {
    // std::to_string shows six decimals, so 12.25 and its lower neighbour look the same in a
    // failure's trace.
    SCOPED_TRACE(std::string(c.numeric_template) + " with " + std::to_string(c.value));
    EXPECT_EQ(FormatUnderTemplate(c.numeric_template, c.value), c.expected);
  }
}

TEST(NumericTemplate, RoundingSignAndOverflowEdges) {
  // The sign takes a position before the leading zero does: -0.5 under "#.#" has no room for the
  // "0", and under ".#" not even for the "-", hence "%-.5". The width is judged after rounding, so
  // 999.96 becomes 1000.0 and overflows. In "##x##" the second field ends the output.
  const Case kCases[] = {
      // 9.95 is stored as 9.9499999999999992..., 9.949999999999999 at 16 digits.
      {"###.#", 9.95, "  9.9"},
      {"###.#", 999.96, "%1000.0"},
      {"###.#", 0.96, "  1.0"},
      {"###.#", 0.04, "  0.0"},
      {"#", 0.5, "1"},
      {"#", 0.4, "0"},
      {".#", 0.5, ".5"},
      {".#", 1, "%1.0"},
      {"#.#", -0.5, "-.5"},
      {".#", -0.5, "%-.5"},
      {"###", -100, "%-100"},
      {"###", -99, "-99"},
      {"#####,", -1234, "-1,234"},
      {"####,", -1234, "%-1,234"},
      {"#######", -2147483648.0, "%-2147483648"},
      {"#######", 2147483647, "%2147483647"},
      {"######,_ _ ", 2147483647, "%2,147,483,647  "},
      {"#,###", 1000, "1,000"},
      {"###.##", 1.005, "  1.01"},  // 1.00499999999999989... is 1.005 at 16 digits
      {"###.###", 2.0, "  2.000"},
      {"###.#", -0.0, "  0.0"},
      // Literals around the field, "_" at the end, a point without places.
      {"<###>", 5, "<  5>"},
      {"###.", 5, "  5."},
      {"##_", 5, " 5_"},
      {"_####", 5, "#  5"},
      {"##x##", 5, " 5x"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.numeric_template) + " with " + std::to_string(c.value));
    EXPECT_EQ(FormatUnderTemplate(c.numeric_template, c.value), c.expected);
  }
}

TEST(NumericTemplate, HalvesAreDecidedOnTheExactValue) {
  // 0.125 and 2^-4 multiples are exact binary values, so their halves are true ties.
  EXPECT_EQ(FormatUnderTemplate("#.##", 0.125), "0.13");
  // 0.0625 has its 5 in the fourth place, so three places make a tie that goes up; rounding half
  // to even would give 0.062.
  EXPECT_EQ(FormatUnderTemplate("#.###", 0.0625), "0.063");
  // 2^50 + 0.5 is exact in binary: sixteen digits and a half.
  double tie = 1125899906842624.5;
  EXPECT_EQ(FormatUnderTemplate("################", tie), "1125899906842625");
  double below = std::nextafter(tie, 0.0);  // 1125899906842624.25: stays down
  EXPECT_EQ(FormatUnderTemplate("################", below), "1125899906842624");
}

// The 16 significant digits of a value in [1, 10) from its exact expansion,
// rounded half up: the reference the template's first rounding must match.
std::string ReferenceSixteenDigits(double v) {
  // A double in this range has at most 52 decimal places, so 800 places hold it exactly, the rest
  // being zeros.
  char exact[832];
  std::snprintf(exact, sizeof exact, "%.800e", v);
  std::string digits = std::string(1, exact[0]) + std::string(exact + 2, 15);
  // Index 1 is the point, so exact[17] is the 17th digit. Nothing was rounded to reach it, so this
  // digit alone tells whether the rest is at least a half.
  if (exact[17] >= '5') {
    size_t k = digits.size();
    while (k-- > 0 && digits[k] == '9') digits[k] = '0';
    // The loop lowers k before it reads the digit, so k now stands on the rightmost digit that was
    // not 9: digits ending in 1299 become 1300.
    ++digits[k];  // cannot carry out of the first digit for v < 9.99...
  }
  return digits.substr(0, 1) + "." + digits.substr(1);
}

TEST(NumericTemplate, FirstRoundingMatchesTheExactExpansion) {
  // Random doubles in [1, 9); about one in ten has a correctly rounded 17th
  // digit of 5, where the exact expansion has to decide.
  std::mt19937_64 random(20260101);
  // Below 9 there is one digit before the point; with the template's 15 places that makes 16, so
  // the second rounding has nothing to drop and only the first is tested.
  std::uniform_real_distribution<double> range(1.0, 9.0);
  int fives = 0;
  for (int n = 0; n < 20000; ++n) {
    double v = range(random);
    char short_form[40];
    std::snprintf(short_form, sizeof short_form, "%.16e", v);
    if (short_form[17] == '5') ++fives;
    ASSERT_EQ(FormatUnderTemplate("#.###############", v), ReferenceSixteenDigits(v)) << short_form;
  }
  // Guards against a run that hardly reaches the exact expansion; some 2000 are expected, and the
  // low bound leaves room for libraries whose distribution draws other values from the same seed.
  EXPECT_GT(fives, 100);
}

TEST(NumericTemplate, NonFiniteAndHugeValuesStartWithPercent) {
  const double kValues[] = {
      std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
      -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::max(),
      -std::numeric_limits<double>::max(),      1e20};
  for (double v : kValues) {
    SCOPED_TRACE(v);
    for (std::string_view t : {"###.#", "######,_ _ ", "#######"}) {
      std::string text = FormatUnderTemplate(t, v);
      ASSERT_FALSE(text.empty());
      EXPECT_EQ(text[0], '%') << text;
    }
  }
  EXPECT_EQ(FormatUnderTemplate("###.#_%", std::nan("")), "%NaN%");
  EXPECT_EQ(FormatUnderTemplate("###.#", -std::numeric_limits<double>::infinity()), "%-Inf");
  EXPECT_EQ(FormatUnderTemplate("####", 1e20), "%100000000000000000000");
  std::string max = FormatUnderTemplate("###.#", std::numeric_limits<double>::max());
  EXPECT_EQ(max.substr(0, 17), "%1797693134862316");
  // The "%", 309 integer digits and ".0"; the digits after the sixteenth are zeros.
  EXPECT_EQ(max.size(), 1 + 309 + 2u);
  EXPECT_EQ(FormatUnderTemplate("###.#", std::numeric_limits<double>::denorm_min()), "  0.0");
}

TEST(NumericTemplate, FitsTheFieldOrStartsWithPercent) {
  // A coarse sweep over magnitudes: every result either is exactly the
  // template's width or begins with "%".
  for (int exponent = -30; exponent <= 30; ++exponent) {
    // The mantissas near 10 test the carry into a new digit: 9.999999 at exponent 2 is 999.9999,
    // which rounds to 1000.0 and no longer fits.
    for (double mantissa : {1.0, 4.5, 9.95, 9.999999, -1.0, -9.95}) {
      double v = mantissa * std::pow(10.0, exponent);
      SCOPED_TRACE(v);
      std::string text = FormatUnderTemplate("###.#", v);
      EXPECT_TRUE(text.size() == 5 || text[0] == '%') << text;
    }
  }
}

TEST(NumericTemplate, TemplateWithoutFieldIsIllegal) {
  // The whole of "abc" is taken as literals before the error is raised.
  test::ExpectError(5, [] { FormatUnderTemplate("abc", 1); });
}

}  // namespace
}  // namespace tierlog
