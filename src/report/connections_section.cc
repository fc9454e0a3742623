// The Connections section: the distribution section of calls.
#include "report/connections_section.h"

#include "report/distribution_section.h"

namespace tierlog {
namespace {

// The member pointers select the call counts from the tables and totals handed in at run time, so
// this constant holds no data of a run. In classified_share an underscore makes the next character
// literal: 50 prints as " 50.0% of Classified Calls".
constexpr DistributionSection kConnections{
    .title = "Distribution of Calls - Connections        ",
    .level_values = &LevelTables::level_calls,
    .class_values = &Totals::class_calls,
    .total = &Totals::total_calls,
    .classified = &Totals::classified_calls,
    .block_label = " Calls:",
    .classified_share = "###.#_%_ _o_f_ _C_l_a_s_s_i_f_i_e_d_ _C_a_l_l_s",
    .totals_label = "    Total Calls Processed: ",
    .classified_text = ") Classified Calls",
    .aborted_line = AbortedLine::kWithNewUsers,
    .omit_negative_classified = false,
    .minutes_per_call = false,
    .ends_report = false,
};

}  // namespace

void WriteConnectionsSection(const ReportOptions& options, const ConfigData& config,
                             const ScanState& scan, const Totals& totals, LevelTables* tables,
                             std::string_view* count_format, ReportWriter* writer) {
  // The format switch, the folding and the errors all happen in this call, which is why tables and
  // count_format are passed on as pointers.
  WriteDistributionSection(kConnections, options, config, scan, totals, tables, count_format,
                           writer);
}

}  // namespace tierlog
