// The shared writer of the two distribution sections (Connections and
// Time): per configured level or range a count and its share, a total block
// after each subcategory's entries, the totals line and the page end.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "analysis/scan_state.h"
#include "analysis/subcategory_totals.h"
#include "config/config_data.h"
#include "report/report_options.h"
#include "report/report_writer.h"

namespace tierlog {

// How the aborted line is written.
enum class AbortedLine {
  kWithNewUsers,     // only when its count is above 0, with the NEW USER remark
  kWithMinutesTitle  // always, followed by the "Minutes/Call" column title
};

// What tells one distribution section from the other; all else is shared.
struct DistributionSection {
  std::string_view title;  // heading text, 43 characters with its blanks
  // The per-level table that is folded and shown, and the totals it is
  // measured against.
  std::array<int32_t, kLevelCount> LevelTables::*level_values;
  std::array<int32_t, kMaxSubcategories + 1> Totals::*class_values;
  int32_t Totals::*total;
  int32_t Totals::*classified;
  std::string_view block_label;       // after the subcategory name, " Calls:"
  std::string_view classified_share;  // template of a block's classified share
  std::string_view totals_label;      // "    Total Calls Processed: "
  std::string_view classified_text;   // after the plain number, ") Classified Calls"
  AbortedLine aborted_line;
  // What a block above subcategory 1 writes when the classified total is
  // below 0: with true nothing in place of its classified share, not even
  // that part's line end (negative minutes in the caller logs can do that);
  // with false "  No Classified Calls", as for 0.
  bool omit_negative_classified;
  bool minutes_per_call;  // entry lines end in minutes ÷ the folded level_calls
  bool ends_report;       // page end is PageEndText alone, else with ClearText and a line end
};

// Writes the section described by `section`. First switches *count_format
// by total ÷ SubcatCount and total (never back; raises Error(11) before
// writing anything when SubcatCount is 0). Folds each range entry's values
// in tables->*section.level_values into the slot of its first level as it
// goes (Error(6) when a sum leaves the 32-bit range).
void WriteDistributionSection(const DistributionSection& section, const ReportOptions& options,
                              const ConfigData& config, const ScanState& scan, const Totals& totals,
                              LevelTables* tables, std::string_view* count_format,
                              ReportWriter* writer);

}  // namespace tierlog
