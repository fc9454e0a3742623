// Where names are looked for on Windows: as the system completes them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/lookup_directory.h"

namespace tierlog {
namespace {

TEST(LookupDirectory, NamesAreLookedForAsWindowsCompletesThem) {
  const std::string here = std::filesystem::current_path().string();
  struct Case {
    std::string_view name;
    std::string expected;
  };
  const Case cases[] = {
      {"TIERLOG.CFG", here},
      {"", here},
      {"LOGS\\CALLER2", (std::filesystem::current_path() / "LOGS").string()},
      {"C:\\PCB\\CALLER2", "C:\\PCB"},
      {"C:/PCB/CALLER2", "C:\\PCB"},
      {"C:\\CALLER2", "C:\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LookupDirectory(c.name), c.expected);
  }
}

}  // namespace
}  // namespace tierlog
