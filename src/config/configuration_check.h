// The configuration check made after the caller logs have been read, just
// before the report is written: what is wrong, for the run to show and log.
#pragma once

#include <cstdint>

#include "config/config_data.h"

namespace tierlog {

struct ConfigurationCheck {
  bool undefined_levels = false;  // calls were counted at levels no entry defines
  ConfigState state = ConfigState::kSound;

  // Whether the run appends the configuration line to the error log: when
  // ConfigState is above 0. Calls at undefined levels alone are only shown.
  bool NeedsLogLine() const { return state != ConfigState::kSound; }
};

// The check of `config` after a scan that counted `undefined_level_calls`
// (ClassCalls[0]) at levels without a subcategory.
ConfigurationCheck CheckConfiguration(const ConfigData& config, int32_t undefined_level_calls);

}  // namespace tierlog
