// The two level sections, Connections (calls) and Time (minutes): per
// configured level or range a count and its share, the undefined-level and
// aborted lines, a total block after each subcategory's entries, the totals
// line and the page end. Time ends the report.
#pragma once

#include "report/report_context.h"

namespace tierlog {

// Writes the Connections section. First switches report->count_format by
// TotalCalls ÷ SubcatCount and TotalCalls (never back; raises Error(11)
// before writing anything when SubcatCount is 0). Folds each range entry's
// calls into the slot of its first level in report->tables->level_calls as
// it goes (Error(6) when a sum leaves the 32-bit range); the Time section
// relies on the folded values.
void WriteConnectionsSection(ReportContext* report);

// Writes the Time section and ends the report with PageEndText (no line end
// after it). Switches report->count_format by the minutes as Connections
// does by the calls, and folds each range entry's minutes into
// report->tables->level_minutes; minutes per call divide by the level_calls
// that the Connections section left. Raises as Connections does.
void WriteTimeSection(ReportContext* report);

}  // namespace tierlog
