// Fuzzes the numeric template engine with every template of the report and
// any double (NaN, infinities, huge and tiny values): the result either
// starts with "%" or has exactly the template's width, ends in its literals
// and reads back as the value to within the field's rounding.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "common/error.h"
#include "fuzz/fuzz_check.h"
#include "report/numeric_template.h"
#include "support/template_text.h"

using tierlog::fuzz::Check;

namespace {

struct Template {
  std::string_view text;
  size_t width;           // what the template writes when the number fits
  std::string_view tail;  // the literal characters after the field
  int places;             // decimal places
  double fit_below;       // every value of smaller magnitude fits the field
};

constexpr Template kTemplates[] = {
    {"#######_ _ ", 9, "  ", 0, 999999},
    {"######,_ _ ", 9, "  ", 0, 99999},
    {"#######_ ", 8, " ", 0, 999999},
    {"#######", 7, "", 0, 999999},
    {"###.#", 5, "", 1, 99},
    {"###.#_%", 6, "%", 1, 99},
    {"###.#_%_ ", 7, "% ", 1, 99},
    {"###.#_%_ _ ", 8, "%  ", 1, 99},
    {"###.#_%_ _o_f_ _C_l_a_s_s_i_f_i_e_d_ _C_a_l_l_s", 26, "% of Classified Calls", 1, 99},
    {"###.#_%_ _o_f_ _C_l_a_s_s_i_f_i_e_d_ _T_i_m_e", 25, "% of Classified Time", 1, 99},
    {"####", 4, "", 0, 999},
    {"###_ ", 4, " ", 0, 99},
    {"###_-", 4, "-", 0, 99},
    {"##_ ", 3, " ", 0, 9},
};

// The value the written number stands for: blanks and commas left out.
double ReadBack(std::string_view number) {
  std::string digits;
  for (char c : number) {
    if (c != ' ' && c != ',') digits.push_back(c);
  }
  Check(!digits.empty());
  char* end = nullptr;
  double value = std::strtod(digits.c_str(), &end);
  Check(end == digits.c_str() + digits.size());
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 9) return 0;
  const Template& t = kTemplates[data[0] % std::size(kTemplates)];
  double value;
  std::memcpy(&value, data + 1, sizeof value);
  // Half of the inputs take a 32-bit whole number, as the counts are.
  if (data[0] & 0x80) {
    int32_t count;
    std::memcpy(&count, data + 1, sizeof count);
    value = count;
  }

  std::string out;
  try {
    out = tierlog::test::FormatUnderTemplate(t.text, value);
  } catch (const tierlog::Error&) {
    std::abort();  // every template of the report has a field
  }
  Check(!out.empty());
  if (out[0] == '%') {
    Check(!(std::fabs(value) < t.fit_below));
    return 0;
  }
  Check(std::isfinite(value));
  Check(out.size() == t.width);
  std::string_view number(out);
  Check(number.substr(number.size() - t.tail.size()) == t.tail);
  number.remove_suffix(t.tail.size());
  double written = ReadBack(number);
  double tolerance = 0.5 * std::pow(10.0, -t.places) + std::fabs(value) * 1e-15 + 1e-300;
  Check(std::fabs(written - value) <= tolerance);
  return 0;
}
