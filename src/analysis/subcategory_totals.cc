// Folding the per-level tables into subcategory and grand totals.
#include "analysis/subcategory_totals.h"

#include <cstddef>

#include "common/rounding.h"

namespace tierlog {

Totals ComputeTotals(const LevelClassTable& level_class, const LevelTables& tables) {
  Totals totals;
  for (size_t level = 0; level < kLevelCount; ++level) {
    int class_number = level_class[level];
    // The configuration keeps every level within the ten subcategories; a
    // value outside them is taken as a level without one.
    if (class_number < 0 || class_number > kMaxSubcategories) class_number = 0;
    size_t c = static_cast<size_t>(class_number);
    totals.class_calls[c] = CheckedAdd(totals.class_calls[c], tables.level_calls[level]);
    totals.total_calls = CheckedAdd(totals.total_calls, tables.level_calls[level]);
    totals.class_minutes[c] = CheckedAdd(totals.class_minutes[c], tables.level_minutes[level]);
  }
  // Levels without a subcategory belong to the first one, and are still
  // reported apart under entry 0.
  totals.class_minutes[1] = CheckedAdd(totals.class_minutes[1], totals.class_minutes[0]);
  totals.class_calls[1] = CheckedAdd(totals.class_calls[1], totals.class_calls[0]);
  for (size_t c = 2; c <= kMaxSubcategories; ++c) {
    totals.classified_calls = CheckedAdd(totals.classified_calls, totals.class_calls[c]);
    totals.classified_minutes = CheckedAdd(totals.classified_minutes, totals.class_minutes[c]);
  }
  totals.total_minutes = CheckedAdd(totals.class_minutes[1], totals.classified_minutes);
  return totals;
}

}  // namespace tierlog
