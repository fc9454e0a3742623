// What every part of the report reads while it is written, and the little
// that changes as it goes: the count template and the folded range counts.
#pragma once

#include <string_view>

#include "analysis/scan_state.h"
#include "analysis/subcategory_totals.h"
#include "config/config_data.h"
#include "report/report_options.h"
#include "report/report_writer.h"

namespace tierlog {

// The two values of CountFormat.
inline constexpr std::string_view kCountTemplate = "#######_ _ ";
inline constexpr std::string_view kGroupedCountTemplate = "######,_ _ ";

// One report in the making. The header and the Summary only read it; the
// level sections switch count_format and fold range counts into *tables.
struct ReportContext {
  const ReportOptions& options;
  const ConfigData& config;
  const ScanState& scan;  // FirstText and LastText, the report's period
  const Totals& totals;
  LevelTables* tables;
  ReportWriter* writer;
  std::string_view count_format = kCountTemplate;  // CountFormat
};

}  // namespace tierlog
