// What the configuration file sets: the log list, the report's names and
// texts, the history name, the minutes marker and the classification tables,
// with ConfigState as the tables were built.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/fixed_text.h"
#include "common/table_sizes.h"

namespace tierlog {

inline constexpr int kMaxEntries = 256;  // configuration entries 0..255

// The minutes marker of a configuration without a "%" item.
inline constexpr std::string_view kDefaultMinutesMarker = "      Minutes Used:";

// The check of the configuration kept while its tables are built; the values
// are those of ConfigState.
enum class ConfigState : int16_t {
  kSound = 0,
  kOpenSubcategory = 1,  // entries after the last subcategory item
  kDuplicateLevel = 2,   // a level defined more than once
  kInvalidRange = 3,     // an invalid range entry, or one the tables cannot hold
};

// One level entry or range entry of the configuration, in file order.
struct ConfigEntry {
  int16_t level = 0;      // the level, or the low level of a range
  int16_t range_end = 0;  // the high level of a valid range; 0 = one level
};

struct ConfigData {
  std::string log_list;
  std::string report_name;
  std::string report_title;  // at most 60 characters
  std::string history_name;  // empty: no history file
  std::string minutes_marker{kDefaultMinutesMarker};

  // Classification tables.
  LevelClassTable level_class{};  // subcategory per level; 0 = undefined
  std::array<DescriptionText, kLevelCount> level_desc;
  std::vector<ConfigEntry> entries;  // at most kMaxEntries; EntryCount = size()
  std::array<std::string, kMaxSubcategories + 1> subcat_name;  // [1..10], at most 15 characters

  int subcat_count = 0;  // number of subcategory items, set by the finishing step
  ConfigState config_state = ConfigState::kSound;
};

}  // namespace tierlog
