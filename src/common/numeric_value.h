// The numeric value of a text, as the configuration and the caller logs are
// read: blanks, tabs, CR and LF are ignored anywhere; an optional sign, digits
// with at most one decimal point and an optional exponent (E or D, either
// case); the first other character ends the number; no digit gives 0. A text
// whose first non-blank character is "&" is a whole number: "&H" hexadecimal,
// "&O" or "&" followed by a digit octal.
#pragma once

#include <string_view>

namespace tierlog {

// Returns the value (never -0). Raises Error(6) when it lies beyond the
// range of a double; a value too small to hold gives 0.
double NumericValue(std::string_view text);

}  // namespace tierlog
