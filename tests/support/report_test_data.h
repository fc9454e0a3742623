// Test-only builders for the report tests: the report options of each
// switch, hand-built configurations and counts, a report written to a
// string, the golden reports under tests/data/report/, and CR LF line joins.
#pragma once

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>

#include "analysis/scan_state.h"
#include "analysis/subcategory_totals.h"
#include "config/config_data.h"
#include "report/report_context.h"
#include "report/report_options.h"
#include "report/report_writer.h"
#include "support/byte_sinks.h"

namespace tierlog::report_testing {

inline ReportOptions PlainOptions() { return ReportOptions(); }
inline ReportOptions FormFeedOptions() { return {.page_end = PageEnd::kFormFeed}; }
inline ReportOptions GraphicsOptions() { return {.page_end = PageEnd::kWait, .graphics = true}; }

// Each line followed by CR LF.
inline std::string Crlf(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

using StringSink = test::RecordingSink;

// Everything one report reads.
struct ReportInput {
  ReportOptions options;
  ConfigData config;
  ScanState scan;
  Totals totals;
  LevelTables tables;
};

// A report over a ReportInput, written to a string.
class StringReport {
 public:
  // `in` must outlive the report.
  explicit StringReport(ReportInput* in)
      : writer_(&sink_),
        context_{.options = in->options,
                 .config = in->config,
                 .scan = in->scan,
                 .totals = in->totals,
                 .tables = &in->tables,
                 .writer = &writer_} {}

  ReportContext* context() { return &context_; }
  // Everything written so far.
  const std::string& bytes() {
    writer_.Flush();
    return sink_.bytes();
  }

 private:
  StringSink sink_;
  ReportWriter writer_;
  ReportContext context_;
};

// The bytes of tests/data/report/`name`: a configuration, a caller log, or a
// golden report (a whole report as a run writes it). A file that cannot be
// read gives a text that says so, which no comparison accepts.
inline std::string ReportFixture(std::string_view name) {
  std::string path = std::string(TIERLOG_SOURCE_DIR) + "/tests/data/report/" + std::string(name);
  std::ifstream in(path, std::ios::binary);
  if (!in) return "(cannot read " + path + ")";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What stands in `text` after the first `after` and before the next
// `before` after it; empty when either is missing.
inline std::string Between(const std::string& text, std::string_view after,
                           std::string_view before) {
  size_t from = text.find(after);
  if (from == std::string::npos) return {};
  from += after.size();
  size_t to = text.find(before, from);
  if (to == std::string::npos) return {};
  return text.substr(from, to - from);
}

// Appends an entry of subcategory `subcat` placing `level` (to `range_end`).
inline void AddEntry(ConfigData* config, int level, int range_end, int subcat,
                     std::string_view description) {
  config->entries.push_back({static_cast<int16_t>(level), static_cast<int16_t>(range_end)});
  int last = range_end > 0 ? range_end : level;
  for (int x = level; x <= last; ++x)
    config->level_class[static_cast<size_t>(x)] = static_cast<int16_t>(subcat);
  config->level_class[0] = 1;
  config->level_desc[static_cast<size_t>(level)].Assign(description);
}

inline void SetPeriod(ScanState* scan) {
  scan->first_text.Assign("01-15-91 (14:22)");
  scan->last_text.Assign("01-16-91 (11:30)");
}

// Three subcategories Regular, Verified, Sysops with 120, 60, 20 calls and
// 1500, 900, 400 minutes: the Summary of summary.rpt.
inline ReportInput SummaryExample() {
  ReportInput in;
  AddEntry(&in.config, 10, 0, 1, "Regular user");
  AddEntry(&in.config, 20, 0, 2, "Verified user");
  AddEntry(&in.config, 30, 0, 3, "Sysop");
  in.config.subcat_name[1] = "Regular";
  in.config.subcat_name[2] = "Verified";
  in.config.subcat_name[3] = "Sysops";
  in.config.subcat_count = 3;
  in.tables.level_calls[10] = 120;
  in.tables.level_calls[20] = 60;
  in.tables.level_calls[30] = 20;
  in.tables.level_minutes[10] = 1500;
  in.tables.level_minutes[20] = 900;
  in.tables.level_minutes[30] = 400;
  in.totals.class_calls = {0, 120, 60, 20};
  in.totals.class_minutes = {0, 1500, 900, 400};
  in.totals.total_calls = 200;
  in.totals.total_minutes = 2800;
  in.totals.classified_calls = 80;
  in.totals.classified_minutes = 1300;
  SetPeriod(&in.scan);
  return in;
}

// Levels 10 Unverified and 20 New members (Visitors), the range 30-40
// Regular members and 50 Sponsors (Members), 100 Sysop (Staff); one call
// each at 0 (an aborted new user), 20, 35, 77 (undefined) and 100; minutes
// 2, 15, 30, 8 and 45 at the same levels. The tables that levels.cfg and
// CALLER give, whose report is levels.rpt.
inline ReportInput LevelExample() {
  ReportInput in;
  AddEntry(&in.config, 10, 0, 1, "Unverified");
  AddEntry(&in.config, 20, 0, 1, "New members");
  in.config.subcat_name[1] = "Visitors";
  AddEntry(&in.config, 30, 40, 2, "Regular members");
  AddEntry(&in.config, 50, 0, 2, "Sponsors");
  in.config.subcat_name[2] = "Members";
  AddEntry(&in.config, 100, 0, 3, "Sysop");
  in.config.subcat_name[3] = "Staff";
  in.config.subcat_count = 3;
  for (int level : {0, 20, 35, 77, 100}) in.tables.level_calls[static_cast<size_t>(level)] = 1;
  in.tables.new_user_aborts = 1;
  in.tables.level_minutes[0] = 2;
  in.tables.level_minutes[20] = 15;
  in.tables.level_minutes[35] = 30;
  in.tables.level_minutes[77] = 8;
  in.tables.level_minutes[100] = 45;
  in.totals.class_calls = {1, 3, 1, 1};
  in.totals.class_minutes = {8, 25, 30, 45};
  in.totals.total_calls = 5;
  in.totals.total_minutes = 100;
  in.totals.classified_calls = 2;
  in.totals.classified_minutes = 75;
  SetPeriod(&in.scan);
  return in;
}

}  // namespace tierlog::report_testing
