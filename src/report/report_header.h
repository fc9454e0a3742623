// The report header: program title and version, the configured title, the
// Summary title with the period, and the column headings with their rule.
#pragma once

#include <cstddef>

#include "analysis/scan_state.h"
#include "analysis/subcategory_totals.h"
#include "config/config_data.h"
#include "report/report_options.h"
#include "report/report_writer.h"

namespace tierlog {

// The column at which a title of `length` characters starts:
// tab_shift + (80 - length) / 2, a half going to the even neighbour.
int TitleColumn(size_t length, int tab_shift);

// Writes the nine header lines (the title line only when the configured
// title is not empty), each ended by CR LF.
void WriteReportHeader(const ReportOptions& options, const ConfigData& config,
                       const ScanState& scan, ReportWriter* writer);

}  // namespace tierlog
