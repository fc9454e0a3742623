// The report in one sequential pass: header, Summary, Connections, Time.
#include "report/report.h"

#include <string_view>

#include "report/connections_section.h"
#include "report/report_header.h"
#include "report/report_writer.h"
#include "report/section_parts.h"
#include "report/summary_section.h"
#include "report/time_section.h"

namespace tierlog {

void WriteReport(const ReportOptions& options, const ConfigData& config, const ScanState& scan,
                 const Totals& totals, LevelTables* tables, ByteSink* out) {
  ReportWriter writer(out);
  std::string_view count_format = kCountTemplate;
  try {
    WriteReportHeader(options, config, scan, &writer);
    WriteSummarySection(options, config, totals, &writer);
    WriteConnectionsSection(options, config, scan, totals, tables, &count_format, &writer);
    WriteTimeSection(options, config, scan, totals, tables, &count_format, &writer);
  } catch (...) {
    // What was written before the failure stays in the file. A failed
    // hand-over to the sink has already emptied the buffer, so this only
    // writes bytes the sink has not refused.
    writer.Flush();
    throw;
  }
  writer.Flush();
}

}  // namespace tierlog
