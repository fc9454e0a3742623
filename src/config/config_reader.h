// Reads the configuration file's text into ConfigData: the caller-log list,
// the report name, and every further item by its kind, with the level, range
// and subcategory items tabled as they come.
#pragma once

#include <string_view>

#include "common/run_state.h"

namespace tierlog {

// `text` is the file's text as ReadAllText gives it (cut at its first Ctrl-Z,
// NUL bytes dropped). Fills *config, which starts as a default ConfigData,
// and ends with the tables' finishing step.
// Raises Error(62) when the text ends where an item is still to be read, and
// Error(5) for a level entry of one or two characters or a range entry
// without "-".
void ReadConfiguration(std::string_view text, ConfigData* config);

}  // namespace tierlog
