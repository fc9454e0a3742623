// Folding the per-level tables into subcategory and grand totals.
#pragma once

#include <array>
#include <cstdint>

#include "analysis/scan_state.h"
#include "common/table_sizes.h"

namespace tierlog {

// Subcategory totals; index 0 = levels without a subcategory.
struct Totals {
  std::array<int32_t, kMaxSubcategories + 1> class_calls{};
  std::array<int32_t, kMaxSubcategories + 1> class_minutes{};
  int32_t total_calls = 0;
  int32_t total_minutes = 0;
  int32_t classified_calls = 0;  // subcategories 2 to 10
  int32_t classified_minutes = 0;
};

// Folds the tables by the subcategory of each level (LevelClass). Raises
// Error(6) when a sum would leave the 32-bit range.
Totals ComputeTotals(const LevelClassTable& level_class, const LevelTables& tables);

}  // namespace tierlog
