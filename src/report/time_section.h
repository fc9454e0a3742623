// The Time section and the end of the report: minutes per configured level
// or range with their shares and minutes per call, a total block after each
// subcategory's entries, the totals line and the page-end text.
#pragma once

#include <string_view>

#include "analysis/scan_state.h"
#include "analysis/subcategory_totals.h"
#include "config/config_data.h"
#include "report/report_options.h"
#include "report/report_writer.h"

namespace tierlog {

// Writes the section and ends the report with PageEndText (no line end
// after it). Switches *count_format by the section's rule (never back) and
// folds each range entry's minutes into the slot of its first level in
// tables->level_minutes; minutes per call divide by tables->level_calls as
// the Connections section left them. Raises Error(11) when SubcatCount is 0,
// Error(6) when a fold leaves the 32-bit range.
void WriteTimeSection(const ReportOptions& options, const ConfigData& config, const ScanState& scan,
                      const Totals& totals, LevelTables* tables, std::string_view* count_format,
                      ReportWriter* writer);

}  // namespace tierlog
