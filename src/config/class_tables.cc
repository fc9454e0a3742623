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

}  // namespace

bool ClassTableBuilder::EntryFits() const {
  return config_->entries.size() < static_cast<size_t>(kMaxEntries) &&
         current_subcat_ <= kMaxSubcategories;
}

void ClassTableBuilder::AddSubcategory(std::string_view name) {
  if (current_subcat_ > kMaxSubcategories) return;
  config_->subcat_name[static_cast<size_t>(current_subcat_)] =
      std::string(name.substr(0, kSubcatNameLength));
  ++current_subcat_;
  if (config_->config_state == ConfigState::kOpenSubcategory) {
    config_->config_state = ConfigState::kSound;
  }
}

void ClassTableBuilder::AddLevelEntry(double level, std::string_view description) {
  if (!LevelInside(level) || !EntryFits()) {
    config_->config_state = ConfigState::kInvalidRange;
    return;
  }
  int16_t l = RoundToInt16(level);
  size_t index = static_cast<size_t>(l);
  if (config_->level_class[index] > 0) config_->config_state = ConfigState::kDuplicateLevel;
  config_->level_class[index] = static_cast<int16_t>(current_subcat_);
  config_->level_desc[index].Assign(description);
  config_->entries.push_back(ConfigEntry{l, 0});
  if (config_->config_state == ConfigState::kSound) {
    config_->config_state = ConfigState::kOpenSubcategory;
  }
}

void ClassTableBuilder::AddRangeEntry(double low, double high, std::string_view description) {
  if (!LevelInside(low) || !LevelInside(high) || !EntryFits()) {
    config_->config_state = ConfigState::kInvalidRange;
    return;
  }
  int16_t lo = RoundToInt16(low);
  config_->level_desc[static_cast<size_t>(lo)].Assign(description);
  ConfigEntry entry{lo, 0};
  if (lo >= high) {
    config_->config_state = ConfigState::kInvalidRange;
  } else {
    // high rounds to at most 255, so every L here indexes the tables.
    for (int l = lo; l <= high; ++l) {
      size_t index = static_cast<size_t>(l);
      if (config_->level_class[index] > 0) config_->config_state = ConfigState::kDuplicateLevel;
      config_->level_class[index] = static_cast<int16_t>(current_subcat_);
    }
    entry.range_end = RoundToInt16(high);
  }
  config_->entries.push_back(entry);
  if (config_->config_state == ConfigState::kSound) {
    config_->config_state = ConfigState::kOpenSubcategory;
  }
}

void ClassTableBuilder::Finish() {
  config_->subcat_count = current_subcat_ - 1;
  config_->level_class[0] = 1;
}

}  // namespace tierlog
