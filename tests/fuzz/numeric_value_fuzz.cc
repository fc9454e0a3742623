// Fuzzes the numeric value of a text: only Error(6) may come out of it, the
// value is finite and never -0, and blanks, tabs, CR and LF anywhere in a
// text that is not an "&" number leave the value unchanged.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/error.h"
#include "common/numeric_value.h"

namespace {

bool IsIgnored(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The value, or NaN when the text raised Error(6). Any other Error aborts.
double ValueOrNan(std::string_view text) {
  try {
    double value = tierlog::NumericValue(text);
    if (!std::isfinite(value) || (value == 0 && std::signbit(value))) std::abort();
    return value;
  } catch (const tierlog::Error& error) {
    if (error.code() != tierlog::ErrorCode::kOverflow) std::abort();
    return NAN;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  double value = ValueOrNan(text);

  size_t first = 0;
  while (first < text.size() && IsIgnored(text[first])) ++first;
  if (first < text.size() && text[first] == '&') return 0;

  std::string squeezed;
  for (char c : text) {
    if (!IsIgnored(c)) squeezed.push_back(c);
  }
  double squeezed_value = ValueOrNan(squeezed);
  bool same = std::isnan(value) ? std::isnan(squeezed_value) : value == squeezed_value;
  if (!same) std::abort();
  return 0;
}
