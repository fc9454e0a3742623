// Whether the tests may skip for want of a tool.
#include "support/required_tools.h"

#include <cstdlib>
#include <string_view>

namespace tierlog::test {

bool ToolsRequired() {
  const char* value = std::getenv("TIERLOG_REQUIRE_TOOLS");
  return value != nullptr && std::string_view(value) != "" && std::string_view(value) != "0";
}

}  // namespace tierlog::test
