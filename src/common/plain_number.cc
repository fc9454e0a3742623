// The plain number form.
#include "common/plain_number.h"

#include <cmath>
#include <cstdio>

namespace tierlog {

std::string PlainNumber(double value) {
  std::string text = value < 0 ? "-" : " ";
  double magnitude = std::fabs(value);
  char digits[64];
  if (magnitude == std::floor(magnitude) && magnitude < 1e16) {
    std::snprintf(digits, sizeof digits, "%.0f", magnitude);
  } else {
    // Up to 16 significant digits, without a leading zero before the point.
    std::snprintf(digits, sizeof digits, "%.16g", magnitude);
  }
  std::string_view shown = digits;
  if (shown.size() > 1 && shown[0] == '0' && shown[1] == '.') shown.remove_prefix(1);
  text += shown;
  text += ' ';
  return text;
}

}  // namespace tierlog
