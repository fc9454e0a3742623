// The configuration check shown after the caller logs have been read, just
// before the report is written.
#pragma once

#include <cstdint>

#include "common/console.h"
#include "config/config_data.h"

namespace tierlog {

// Writes the warning lines at the console's cursor: undefined levels found
// (when `undefined_level_calls` is above 0), then the one line for
// ConfigState 1, 2 or 3. Returns true when ConfigState is above 0, that is,
// when the caller is to append the configuration line to the error log.
bool ShowConfigurationCheck(const ConfigData& config, int32_t undefined_level_calls,
                            Console* console);

}  // namespace tierlog
