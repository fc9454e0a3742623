// The sizes of the tables that the configuration, the counts and the report
// all index: security levels and subcategories.
#pragma once

#include <array>
#include <cstdint>

namespace tierlog {

inline constexpr int kLevelCount = 256;       // security levels 0..255
inline constexpr int kMaxSubcategories = 10;  // subcategories 1..10; 0 = none

// LevelClass: the subcategory number of each security level, 0 = undefined.
using LevelClassTable = std::array<int16_t, kLevelCount>;

}  // namespace tierlog
