// The numeric template engine. The digit work is done on exact decimal digit
// strings, never by binary arithmetic on rounded values, so that halves are
// recognised exactly.
#include "report/numeric_template.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/error.h"

namespace tierlog {
namespace {

constexpr int kSignificantDigits = 16;

struct Field {
  int positions = 0;  // before the point, the grouping comma included
  bool grouped = false;
  bool has_point = false;
  int places = 0;
};

bool StartsField(std::string_view t, size_t i) {
  return t[i] == '#' || (t[i] == '.' && i + 1 < t.size() && t[i + 1] == '#');
}

// Copies literals from t[*i] up to the next field start or the end.
void TakeLiterals(std::string_view t, size_t* i, std::string* out) {
  while (*i < t.size() && !StartsField(t, *i)) {
    if (t[*i] == '_' && *i + 1 < t.size()) ++*i;
    out->push_back(t[*i]);
    ++*i;
  }
}

Field TakeField(std::string_view t, size_t* i) {
  Field field;
  while (*i < t.size() && (t[*i] == '#' || (t[*i] == ',' && field.positions > 0))) {
    if (t[*i] == ',') field.grouped = true;
    ++field.positions;
    ++*i;
  }
  if (*i + 1 < t.size() && t[*i] == '.' && t[*i + 1] == '#') {
    field.has_point = true;
    ++*i;
    while (*i < t.size() && t[*i] == '#') {
      ++field.places;
      ++*i;
    }
  }
  return field;
}

// Adds one to the decimal digit string, carrying to the left; returns true
// when the carry leaves the string (all nines became zeros).
bool Increment(std::string* digits) {
  for (size_t k = digits->size(); k-- > 0;) {
    if ((*digits)[k] == '9') {
      (*digits)[k] = '0';
    } else {
      ++(*digits)[k];
      return false;
    }
  }
  return true;
}

// The 16 significant digits of a finite, non-zero magnitude, rounded half
// up on its exact binary value, and the decimal exponent of the first one.
struct Significand {
  std::string digits;
  int exponent = 0;
};

Significand SixteenDigits(double magnitude) {
  // 17 digits, correctly rounded. Only a 17th digit of 5 leaves open on
  // which side of the half the exact value lies; then the exact expansion
  // (at most 767 significant digits for any double) decides.
  std::array<char, 40> short_form;
  std::snprintf(short_form.data(), short_form.size(), "%.*e", kSignificantDigits, magnitude);
  const char* text = short_form.data();
  std::array<char, 832> exact_form;
  if (text[kSignificantDigits + 1] == '5') {
    std::snprintf(exact_form.data(), exact_form.size(), "%.800e", magnitude);
    text = exact_form.data();
  }
  // text: d.ddd...de±XX
  Significand result;
  result.digits.reserve(kSignificantDigits + 1);
  result.digits.push_back(text[0]);
  for (int k = 2; k <= kSignificantDigits; ++k) result.digits.push_back(text[k]);
  const char* exponent_text = std::strchr(text, 'e');
  result.exponent = static_cast<int>(std::strtol(exponent_text + 1, nullptr, 10));
  if (text[kSignificantDigits + 1] >= '5' && Increment(&result.digits)) {
    result.digits.insert(result.digits.begin(), '1');
    result.digits.pop_back();
    ++result.exponent;
  }
  return result;
}

// The integer and fraction digits of `magnitude` rounded half up to
// `places` decimals; the integer digits carry no leading zero (none at all
// for a value below 1).
void RoundedDigits(double magnitude, int places, std::string* integer, std::string* fraction) {
  integer->clear();
  fraction->assign(static_cast<size_t>(places), '0');
  if (magnitude == 0) return;
  Significand s = SixteenDigits(magnitude);
  auto digit_at = [&s](long k) {
    return k >= 0 && k < kSignificantDigits ? s.digits[static_cast<size_t>(k)] : '0';
  };
  // Digit k of the significand stands for 10^(exponent - k).
  for (long k = 0; k <= s.exponent; ++k) integer->push_back(digit_at(k));
  for (int j = 1; j <= places; ++j)
    (*fraction)[static_cast<size_t>(j - 1)] = digit_at(s.exponent + j);
  if (digit_at(static_cast<long>(s.exponent) + places + 1) >= '5') {
    if (Increment(fraction) && Increment(integer)) integer->insert(integer->begin(), '1');
  }
  size_t first = integer->find_first_not_of('0');
  integer->erase(0, first == std::string::npos ? integer->size() : first);
}

std::string Grouped(const std::string& digits) {
  std::string text;
  text.reserve(digits.size() + digits.size() / 3);
  for (size_t k = 0; k < digits.size(); ++k) {
    if (k > 0 && (digits.size() - k) % 3 == 0) text.push_back(',');
    text.push_back(digits[k]);
  }
  return text;
}

}  // namespace

void AppendUnderTemplate(std::string_view numeric_template, double value, std::string* out) {
  size_t i = 0;
  TakeLiterals(numeric_template, &i, out);
  if (i >= numeric_template.size()) Raise(ErrorCode::kIllegalFunctionCall);
  Field field = TakeField(numeric_template, &i);

  if (std::isnan(value) || std::isinf(value)) {
    out->append(std::isnan(value) ? "%NaN" : value < 0 ? "%-Inf" : "%Inf");
  } else {
    bool negative = value < 0;
    std::string integer;
    std::string fraction;
    RoundedDigits(std::fabs(value), field.places, &integer, &fraction);
    if (field.grouped) integer = Grouped(integer);
    size_t needed = integer.size() + (negative ? 1 : 0);
    size_t positions = static_cast<size_t>(field.positions);
    if (needed <= positions) {
      size_t fill = positions - needed;
      if (integer.empty() && fill > 0) {
        integer.push_back('0');
        --fill;
      }
      out->append(fill, ' ');
    } else {
      out->push_back('%');
    }
    if (negative) out->push_back('-');
    out->append(integer);
    if (field.has_point) {
      out->push_back('.');
      out->append(fraction);
    }
  }
  TakeLiterals(numeric_template, &i, out);
}

}  // namespace tierlog
