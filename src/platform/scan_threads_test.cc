/*
 * Runs a table of settings and CPU counts through ScanThreadsFor, which takes both as arguments,
 * so neither the environment nor the machine affects the result.
 */
#include "platform/scan_threads.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace tierlog {
namespace {

TEST(ScanThreads, SettingOrUsableCpusLessOneUpToSixteen) {
  struct Case {
    std::optional<std::string_view> setting;
    int cpus;
    int threads;
  };
  // Refused settings come with 4 CPUs, so the fallback shows as 4 - 1 = 3: "100" fails on length,
  // "65" on value.
  const Case kCases[] = {
      {std::nullopt, 1, 1},
      {std::nullopt, 2, 2},
      {std::nullopt, 3, 2},
      {std::nullopt, 15, 14},
      {std::nullopt, 17, 16},
      {std::nullopt, 40, 16},
      {std::nullopt, 0, 1},
      {"1", 15, 1},
      {"2", 1, 2},
      {"12", 4, 12},
      {"64", 4, 64},
      {"65", 4, 3},
      {"0", 4, 3},
      {"", 4, 3},
      {" 2", 4, 3},
      {"2x", 4, 3},
      {"-1", 4, 3},
      {"100", 4, 3},
      {"01", 4, 1},
  };
  for (const Case& c : kCases) {
    // Tells which row failed, as all share one EXPECT_EQ.
    SCOPED_TRACE(testing::Message() << (c.setting ? *c.setting : "(unset)") << ", " << c.cpus);
    EXPECT_EQ(ScanThreadsFor(c.setting, c.cpus), c.threads);
  }
}

}  // namespace
}  // namespace tierlog
