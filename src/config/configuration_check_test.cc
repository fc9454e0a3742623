/*
 * Runs CheckConfiguration over the four states with and without calls at undefined levels, to show
 * that the two findings stay independent: the count alone sets undefined_levels, and the state
 * alone decides NeedsLogLine.
 */
#include "config/configuration_check.h"

#include <gtest/gtest.h>

namespace tierlog {
namespace {

TEST(ConfigurationCheck, UndefinedLevelsAreShownAndAStateAboveZeroIsLogged) {
  using enum ConfigState;
  struct Case {
    ConfigState state;
    int32_t undefined_calls;
    bool undefined_levels;
    bool log;
  };
  // The count has to be above 0, so -1 reports no undefined levels. With kSound, 3 calls are
  // reported but need no log line.
  const Case kCases[] = {
      {kSound, 0, false, false},         {kSound, 3, true, false},
      {kSound, -1, false, false},        {kOpenSubcategory, 0, false, true},
      {kDuplicateLevel, 0, false, true}, {kInvalidRange, 0, false, true},
      {kOpenSubcategory, 1, true, true}, {kDuplicateLevel, 7, true, true},
      {kInvalidRange, 7, true, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << "state " << static_cast<int>(c.state) << ", calls " << c.undefined_calls);
    ConfigData config;
    config.config_state = c.state;
    ConfigurationCheck check = CheckConfiguration(config, c.undefined_calls);
    EXPECT_EQ(check.undefined_levels, c.undefined_levels);
    EXPECT_EQ(check.state, c.state);
    EXPECT_EQ(check.NeedsLogLine(), c.log);
  }
}

}  // namespace
}  // namespace tierlog
