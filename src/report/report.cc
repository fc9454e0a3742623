// The report in one sequential pass: header, Summary, Connections, Time.
#include "report/report.h"

#include "report/distribution_section.h"
#include "report/report_context.h"
#include "report/report_header.h"
#include "report/report_writer.h"
#include "report/summary_section.h"

namespace tierlog {

void WriteReport(const ReportOptions& options, const ConfigData& config, const ScanState& scan,
                 const Totals& totals, LevelTables* tables, ByteSink* out) {
  ReportWriter writer(out);
  ReportContext report{.options = options,
                       .config = config,
                       .scan = scan,
                       .totals = totals,
                       .tables = tables,
                       .writer = &writer};
  try {
    WriteReportHeader(report);
    WriteSummarySection(report);
    WriteConnectionsSection(&report);
    WriteTimeSection(&report);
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
