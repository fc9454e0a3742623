// The numeric value of a text.
#include "common/numeric_value.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "common/error.h"

namespace tierlog {
namespace {

bool IsIgnored(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Both number forms end here. A value too large has already become infinity, which raises the
// error. Negative zero compares equal to 0, so the last line swaps it for plain 0.0 and leaves
// other values alone.
double Checked(double value) {
  if (!std::isfinite(value)) Raise(ErrorCode::kOverflow);
  return value == 0 ? 0.0 : value;
}

// "&H1F", "&O17", "&17": digits follow the prefix directly; blanks end them.
double WholeNumberValue(std::string_view text) {
  // Position 0 holds the "&" that the caller has checked for, so reading starts behind it, octal
  // unless an H follows.
  size_t i = 1;
  int base = 8;
  if (i < text.size() && (text[i] == 'H' || text[i] == 'h')) {
    base = 16;
    ++i;
  } else if (i < text.size() && (text[i] == 'O' || text[i] == 'o')) {
    ++i;
  } else if (i >= text.size() || !IsDigit(text[i])) {
    return 0.0;
  }
  double value = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    int digit;
    if (IsDigit(c)) {
      digit = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      break;
    }
    // An 8 or 9 ends an octal number just as a letter would: "&18" stops at the 8 and gives 1.
    if (digit >= base) break;
    // "&H1F" goes 1, then 1 * 16 + 15 = 31. Summing in a double means that a very long number
    // grows to infinity, which Checked catches, instead of wrapping.
    value = value * base + digit;
  }
  return Checked(value);
}

}  // namespace

double NumericValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsIgnored(text[i])) ++i;
  if (i < text.size() && text[i] == '&') return WholeNumberValue(text.substr(i));

  // Gather the number's characters without the ignored ones, in the form
  // strtod reads: [-]digits[.digits][e[-]digits].
  std::string number;
  bool any_digit = false;
  // Skips ignored characters and looks at the next one without consuming it; the caller must
  // advance i itself. The '\0' at the end of the text matches no branch below, so it ends each
  // loop.
  auto next = [&]() -> char {
    while (i < text.size() && IsIgnored(text[i])) ++i;
    return i < text.size() ? text[i] : '\0';
  };
  char c = next();
  if (c == '+' || c == '-') {
    if (c == '-') number.push_back('-');
    ++i;
    c = next();
  }
  bool seen_point = false;
  for (;; c = next()) {
    if (IsDigit(c)) {
      number.push_back(c);
      any_digit = true;
    } else if (c == '.' && !seen_point) {
      number.push_back('.');
      seen_point = true;
    } else {
      break;
    }
    ++i;
  }
  // Tested before the exponent, so "." and "e5" give 0.
  if (!any_digit) return 0.0;
  if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
    ++i;
    std::string exponent;
    c = next();
    if (c == '+' || c == '-') {
      if (c == '-') exponent.push_back('-');
      ++i;
      c = next();
    }
    bool any_exponent_digit = false;
    size_t significant = 0;
    for (; IsDigit(c); c = next()) {
      // Leading zeros carry nothing; a longer exponent is already far beyond
      // the range of a double either way.
      if (significant < 12 && (significant > 0 || c != '0')) {
        exponent.push_back(c);
        ++significant;
      }
      any_exponent_digit = true;
      ++i;
    }
    if (any_exponent_digit) {
      number.push_back('e');
      number += exponent;
      // An exponent of zeros alone stored no digit; "1e00" becomes "1e0" here.
      if (exponent.empty() || exponent == "-") number.push_back('0');
    }
  }
  errno = 0;
  // On overflow strtod returns an infinity, which Checked turns into the error.
  double value = std::strtod(number.c_str(), nullptr);
  return Checked(value);
}

}  // namespace tierlog
