// The Summary section: one row per subcategory with its calls, minutes,
// shares and minutes per call, the Total Classified and Total for report
// lines, and the end of its display page.
#pragma once

#include "report/report_context.h"

namespace tierlog {

// Writes the section under the count template "#######_ _ " (whatever
// report.count_format holds). A row is written for the previous entry's
// subcategory whenever an entry's subcategory is higher, and a closing row
// for the last entry's (0 without entries). Raises Error(6) for 0 ÷ 0 (no
// calls at all) and Error(11) for another value ÷ 0; the bytes before the
// failing division are already in report.writer.
void WriteSummarySection(const ReportContext& report);

}  // namespace tierlog
