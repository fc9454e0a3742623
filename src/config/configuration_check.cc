// The configuration check before the report is written.
#include "config/configuration_check.h"

namespace tierlog {

ConfigurationCheck CheckConfiguration(const ConfigData& config, int32_t undefined_level_calls) {
  return {.undefined_levels = undefined_level_calls > 0, .state = config.config_state};
}

}  // namespace tierlog
