// The report's numbers as data, for a spreadsheet or another program: comma-
// separated values (RFC 4180) or JSON. Every number is the one the report
// shows, taken by the same rules (report/section_rules), to its full
// precision; texts are UTF-8, each byte as the glyph the screen shows.
#pragma once

#include <string>

#include "analysis/scan_state.h"
#include "analysis/subcategory_totals.h"
#include "common/fixed_text.h"
#include "config/config_data.h"

namespace tierlog {

// What the numbers cover.
struct ExportPeriod {
  StampText first_text;  // the report's period: FirstText and LastText
  StampText last_text;
  bool from_ledger = false;  // a period of the ledger, not the history's counts
  // The history's own period and last stamp.
  StampText hist_first_text;
  StampText hist_last_text;
  double hist_last_stamp = 0;
};

// The numbers of the report of `tables` and their `totals` (ComputeTotals
// of them by the configuration): per level its calls and minutes; per entry
// (level or range, its range folded as the report folds it) and per
// subcategory the calls, minutes, their shares and minutes per call; the
// unidentified levels, the aborted log-ins with the new users among them,
// the classified calls and minutes, and the totals. A share or an average
// that the report does not show (a zero divisor) is empty, or null. Raises
// as the report raises where it divides 0 by 0 (no calls at all: Error(6))
// and where a range fold leaves the 32-bit range.
std::string ExportCsv(const ConfigData& config, const LevelTables& tables, const Totals& totals,
                      const ExportPeriod& period);
std::string ExportJson(const ConfigData& config, const LevelTables& tables, const Totals& totals,
                       const ExportPeriod& period);

}  // namespace tierlog
