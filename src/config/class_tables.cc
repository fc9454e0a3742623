// Placing levels into subcategories and keeping ConfigState.
#include "config/class_tables.h"

#include "common/rounding.h"

namespace tierlog {
namespace {

constexpr size_t kSubcatNameLength = 15;

// A level as given (a whole number, or a range end with its fraction) lies
// inside the tables when it rounds into 0..255. Tested on the double, so that
// no value has to fit a 16-bit field first.
bool LevelInside(double level) {
  double rounded = RoundHalfEven(level);
  return rounded >= 0 && rounded <= kLevelCount - 1;
}

// Whether one more entry fits: entry numbers 0..255, subcategories 1..10.
bool EntryFits(const ConfigData& config) {
  return config.entries.size() < static_cast<size_t>(kMaxEntries) &&
         config.current_subcat <= kMaxSubcategories;
}

}  // namespace

void AddSubcategory(std::string_view name, ConfigData* config) {
  if (config->current_subcat > kMaxSubcategories) return;
  config->subcat_name[static_cast<size_t>(config->current_subcat)] =
      std::string(name.substr(0, kSubcatNameLength));
  ++config->current_subcat;
  if (config->config_state == kConfigOpenSubcategory) config->config_state = kConfigSound;
}

void AddLevelEntry(double level, std::string_view description, ConfigData* config) {
  if (!LevelInside(level) || !EntryFits(*config)) {
    config->config_state = kConfigInvalidRange;
    return;
  }
  int16_t l = RoundToInt16(level);
  size_t index = static_cast<size_t>(l);
  if (config->level_class[index] > 0) config->config_state = kConfigDuplicateLevel;
  config->level_class[index] = static_cast<int16_t>(config->current_subcat);
  config->level_desc[index].Assign(description);
  config->entries.push_back(ConfigEntry{l, 0});
  if (config->config_state == kConfigSound) config->config_state = kConfigOpenSubcategory;
}

void AddRangeEntry(double low, double high, std::string_view description, ConfigData* config) {
  if (!LevelInside(low) || !LevelInside(high) || !EntryFits(*config)) {
    config->config_state = kConfigInvalidRange;
    return;
  }
  int16_t lo = RoundToInt16(low);
  config->level_desc[static_cast<size_t>(lo)].Assign(description);
  ConfigEntry entry{lo, 0};
  if (lo >= high) {
    config->config_state = kConfigInvalidRange;
  } else {
    // high rounds to at most 255, so every L here indexes the tables.
    for (int l = lo; l <= high; ++l) {
      size_t index = static_cast<size_t>(l);
      if (config->level_class[index] > 0) config->config_state = kConfigDuplicateLevel;
      config->level_class[index] = static_cast<int16_t>(config->current_subcat);
    }
    entry.range_end = RoundToInt16(high);
  }
  config->entries.push_back(entry);
  if (config->config_state == kConfigSound) config->config_state = kConfigOpenSubcategory;
}

void FinishTables(ConfigData* config) {
  config->subcat_count = config->current_subcat - 1;
  config->level_class[0] = 1;
}

}  // namespace tierlog
