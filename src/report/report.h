// Writes the whole report: header, Summary, Connections and Time sections.
#pragma once

#include "analysis/scan_state.h"
#include "analysis/subcategory_totals.h"
#include "common/byte_stream.h"
#include "config/config_data.h"
#include "report/report_options.h"

namespace tierlog {

// Writes the report's bytes in one sequential pass to `out`. Folds each
// range entry's counts into the slot of its first level in *tables as the
// Connections and Time sections go. Raises Error(6) for 0 / 0 in the
// Summary (no calls at all) and for a range fold that leaves the 32-bit
// range, Error(11) when the configuration defines no subcategory, and what
// `out` raises. Before an arithmetic error propagates, everything written
// before it has been handed to `out`.
void WriteReport(const ReportOptions& options, const ConfigData& config, const ScanState& scan,
                 const Totals& totals, LevelTables* tables, ByteSink* out);

}  // namespace tierlog
