// The Time section and the report end: the distribution section of minutes.
#include "report/time_section.h"

#include "report/distribution_section.h"

namespace tierlog {
namespace {

// The member pointers choose the minutes fields that the shared section code reads. The blanks at
// the end of the title are output: the period follows them directly. In classified_share each "_"
// makes the next character literal. Designated initializers must keep the order in which the
// fields are declared.
constexpr DistributionSection kTime{
    .title = "Distribution of Calls - Time               ",
    .level_values = &LevelTables::level_minutes,
    .class_values = &Totals::class_minutes,
    .total = &Totals::total_minutes,
    .classified = &Totals::classified_minutes,
    .block_label = " Time:",
    .classified_share = "###.#_%_ _o_f_ _C_l_a_s_s_i_f_i_e_d_ _T_i_m_e",
    .totals_label = "    Total Minutes Used: ",
    .classified_text = ") Classified Time",
    .aborted_line = AbortedLine::kWithMinutesTitle,
    .omit_negative_classified = true,
    .minutes_per_call = true,
    .ends_report = true,
};

}  // namespace

void WriteTimeSection(const ReportOptions& options, const ConfigData& config, const ScanState& scan,
                      const Totals& totals, LevelTables* tables, std::string_view* count_format,
                      ReportWriter* writer) {
  // The tables and the count format are passed on as pointers because the section changes both for
  // the caller.
  WriteDistributionSection(kTime, options, config, scan, totals, tables, count_format, writer);
}

}  // namespace tierlog
