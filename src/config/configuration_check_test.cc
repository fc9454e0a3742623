#include "config/configuration_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tierlog {
namespace {

// Records every console call as one line of text.
class RecordingConsole : public Console {
 public:
  void Clear() override { calls.push_back("Clear"); }
  void Locate(int row, int column) override {
    calls.push_back("Locate " + std::to_string(row) + "," + std::to_string(column));
  }
  void LocateColumn(int column) override {
    calls.push_back("LocateColumn " + std::to_string(column));
  }
  void WriteLine(std::string_view text) override {
    calls.push_back("WriteLine [" + std::string(text) + "]");
  }
  std::vector<std::string> calls;
};

TEST(ConfigurationCheck, WritesTheWarningsAtTheCursor) {
  const std::string kUndefined =
      "WriteLine [                   *** Undefined Security Levels Found ***]";
  const std::string kMissing =
      "WriteLine [              *** Missing last Subcategory Total Definition ***]";
  const std::string kTwice =
      "WriteLine [               *** Security Level(s) defined more than once ***]";
  const std::string kRange =
      "WriteLine [               *** Invalid Security Level Range Definition ***]";
  struct Case {
    ConfigState state;
    int32_t undefined_calls;
    std::vector<std::string> calls;
    bool log;
  };
  using enum ConfigState;
  const Case kCases[] = {
      {kSound, 0, {}, false},
      {kSound, 3, {kUndefined}, false},
      {kSound, -1, {}, false},
      {kOpenSubcategory, 0, {kMissing}, true},
      {kDuplicateLevel, 0, {kTwice}, true},
      {kInvalidRange, 0, {kRange}, true},
      {kOpenSubcategory, 1, {kUndefined, kMissing}, true},
      {kDuplicateLevel, 7, {kUndefined, kTwice}, true},
      {kInvalidRange, 7, {kUndefined, kRange}, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << "state " << static_cast<int>(c.state) << ", calls " << c.undefined_calls);
    ConfigData config;
    config.config_state = c.state;
    RecordingConsole console;
    EXPECT_EQ(ShowConfigurationCheck(config, c.undefined_calls, &console), c.log);
    EXPECT_EQ(console.calls, c.calls);
  }
}

}  // namespace
}  // namespace tierlog
