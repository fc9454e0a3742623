// Folding the per-level tables into subcategory and grand totals.
#pragma once

#include <string_view>

#include "common/console.h"
#include "common/run_state.h"

namespace tierlog {

// Raises Error(6) when a sum would leave the 32-bit range.
Totals ComputeTotals(const ConfigData& config, const LevelTables& tables);

// The console lines of a run that found no minutes at all.
void ShowNoMinutesEnding(std::string_view minutes_marker, Console* console);

}  // namespace tierlog
