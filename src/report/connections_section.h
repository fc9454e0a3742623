// The Connections section: calls per configured level or range in
// configuration order with their shares, the undefined-level and aborted
// lines, a total block after each subcategory's entries, and the totals.
#pragma once

#include <string_view>

#include "analysis/scan_state.h"
#include "analysis/subcategory_totals.h"
#include "config/config_data.h"
#include "report/report_options.h"
#include "report/report_writer.h"

namespace tierlog {

// Writes the section. First switches *count_format by the section's rule
// (raises Error(11) before writing anything when SubcatCount is 0). Folds
// each range entry's calls into the slot of its first level in
// tables->level_calls as it goes (Error(6) when a sum leaves the 32-bit
// range); the Time section relies on the folded values.
void WriteConnectionsSection(const ReportOptions& options, const ConfigData& config,
                             const ScanState& scan, const Totals& totals, LevelTables* tables,
                             std::string_view* count_format, ReportWriter* writer);

}  // namespace tierlog
