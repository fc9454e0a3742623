// A number under a numeric template as a string of its own, for the tests and
// the fuzz target of the templates (the report appends to its lines). Header
// only, for the fuzz build too.
#pragma once

#include <string>
#include <string_view>

#include "report/numeric_template.h"

namespace tierlog::test {

// What AppendUnderTemplate() appends, as a new string.
inline std::string FormatUnderTemplate(std::string_view numeric_template, double value) {
  std::string text;
  AppendUnderTemplate(numeric_template, value, &text);
  return text;
}

}  // namespace tierlog::test
