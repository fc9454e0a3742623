// The configuration warnings shown on the console before the report is written.
#include "config/configuration_check.h"

#include <string>

#include "config/class_tables.h"

namespace tierlog {

bool ShowConfigurationCheck(const ConfigData& config, int32_t undefined_level_calls,
                            Console* console) {
  if (undefined_level_calls > 0) {
    console->WriteLine(std::string(19, ' ') + "*** Undefined Security Levels Found ***");
  }
  switch (config.config_state) {
    case ConfigState::kSound: break;
    case ConfigState::kOpenSubcategory:
      console->WriteLine(std::string(14, ' ') +
                         "*** Missing last Subcategory Total Definition ***");
      break;
    case ConfigState::kDuplicateLevel:
      console->WriteLine(std::string(15, ' ') + "*** Security Level(s) defined more than once ***");
      break;
    case ConfigState::kInvalidRange:
      console->WriteLine(std::string(15, ' ') + "*** Invalid Security Level Range Definition ***");
      break;
  }
  return config.config_state != ConfigState::kSound;
}

}  // namespace tierlog
