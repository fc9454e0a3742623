// The report header: program title and version, the configured title, the
// Summary title with the period, and the column headings with their rule.
#pragma once

#include <cstddef>

#include "report/report_context.h"

namespace tierlog {

// The column at which a title of `length` characters starts:
// tab_shift + (80 - length) / 2, a half going to the even neighbour.
int TitleColumn(size_t length, int tab_shift);

// Writes the nine header lines (the title line only when the configured
// title is not empty), each ended by CR LF.
void WriteReportHeader(const ReportContext& report);

}  // namespace tierlog
