/*
 * Checks the CSV and JSON exports, and holds the JSON against the text of the written report. The
 * tests start from sample inputs of report_testing, which PeriodOf, Json and Report turn into the
 * arguments of the exporters and of WriteReport. Two tests pin the output to literal values, two
 * run ReportExportDifference over a report and its JSON, and the last expects an error when there
 * are no calls. Totals are stored beside the tables, so a test that edits the tables must run
 * ComputeTotals again before it exports.
 */
#include "export/report_export.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "analysis/subcategory_totals.h"
#include "report/report.h"
#include "support/byte_sinks.h"
#include "support/expect_error.h"
#include "support/report_export_check.h"
#include "support/report_test_data.h"

namespace tierlog {
namespace {

using report_testing::ReportInput;

// The scan's first and last texts serve for both the period and the history, so the two pairs
// agree in the output. The stamp is above 4294967295 and does not fit in 32 bits.
ExportPeriod PeriodOf(const ReportInput& in) {
  ExportPeriod period;
  period.first_text = in.scan.first_text;
  period.last_text = in.scan.last_text;
  period.hist_first_text = in.scan.first_text;
  period.hist_last_text = in.scan.last_text;
  period.hist_last_stamp = 9101161130;
  return period;
}

std::string Json(const ReportInput& in) {
  return ExportJson(in.config, in.tables, in.totals, PeriodOf(in));
}

// Takes the input by value: WriteReport gets the address of the tables, and with a copy nothing
// done to them there reaches the caller's input.
std::string Report(ReportInput in) {
  report_testing::StringSink sink;
  WriteReport(in.options, in.config, in.scan, in.totals, &in.tables, &sink);
  return sink.bytes();
}

// The rows trace back to five levels. Visitors has 3 calls and 25 minutes: level 20 (15), level
// 77, which no entry covers (8), and the aborted call at level 0 (2). Members and Staff make up
// the classified 2 calls and 75 minutes, so Members has 30 / 75 = 40 percent of those minutes but
// 30 / 100 = 30 percent of all. An average over no calls, as for entry 10, is an empty field and
// not 0.
TEST(ReportExport, TheCsvHoldsEveryNumberOfTheReport) {
  const ReportInput in = report_testing::LevelExample();
  EXPECT_EQ(ExportCsv(in.config, in.tables, in.totals, PeriodOf(in)),
            report_testing::Crlf({
                "Row,Level,Name,Subcategory,Calls,Minutes,Percent of all calls,"
                "Percent of classified calls,Percent of all minutes,"
                "Percent of classified minutes,Minutes per call",
                "period first,,01-15-91 (14:22),,,,,,,,",
                "period last,,01-16-91 (11:30),,,,,,,,",
                "period from,,history,,,,,,,,",
                "history first,,01-15-91 (14:22),,,,,,,,",
                "history last,,01-16-91 (11:30),,,,,,,,",
                "history last stamp,,9101161130,,,,,,,,",
                "level,0,,,1,2,,,,,",
                "level,20,,,1,15,,,,,",
                "level,35,,,1,30,,,,,",
                "level,77,,,1,8,,,,,",
                "level,100,,,1,45,,,,,",
                "entry,10,Unverified,1,0,0,0,,0,,",
                "entry,20,New members,1,1,15,20,,15,,15",
                "entry,30-40,Regular members,2,1,30,20,,30,,30",
                "entry,50,Sponsors,2,0,0,0,,0,,",
                "entry,100,Sysop,3,1,45,20,,45,,45",
                "subcategory,,Visitors,1,3,25,60,,25,,8.333333333333334",
                "subcategory,,Members,2,1,30,20,50,30,40,30",
                "subcategory,,Staff,3,1,45,20,50,45,60,45",
                "unidentified,,,,1,8,20,,8,,",
                "aborted,,,,1,2,20,,2,,",
                "new user aborts,,,,1,,,,,,",
                "classified,,,,2,75,40,,75,,37.5",
                "total,,,,5,100,,,,,20",
            }));
}

TEST(ReportExport, TheJsonNamesTheNumbersAndThePeriod) {
  const nlohmann::json json = nlohmann::json::parse(Json(report_testing::LevelExample()));
  EXPECT_EQ(json["period"]["first"], "01-15-91 (14:22)");
  EXPECT_EQ(json["period"]["from"], "history");
  EXPECT_EQ(json["history"]["last_stamp"], 9101161130.0);
  EXPECT_EQ(json["levels"][0], nlohmann::json::parse(R"({"level":0,"calls":1,"minutes":2})"));
  // Indexes count from 0 in the order of the CSV's entry rows.
  const nlohmann::json& range = json["entries"][2];
  EXPECT_EQ(range["levels"], "30-40");
  EXPECT_EQ(range["low"], 30);
  EXPECT_EQ(range["high"], 40);
  EXPECT_EQ(range["description"], "Regular members");
  EXPECT_EQ(range["calls"], 1);
  EXPECT_EQ(range["minutes_per_call"], 30.0);
  // Entry 10 has no calls: the average is null here where the CSV leaves the field empty.
  EXPECT_TRUE(json["entries"][0]["minutes_per_call"].is_null());
  const nlohmann::json& visitors = json["subcategories"][0];
  EXPECT_EQ(visitors["calls_percent_of_all"], 60.0);
  EXPECT_TRUE(visitors["calls_percent_of_classified"].is_null());
  EXPECT_DOUBLE_EQ(visitors["minutes_per_call"].get<double>(), 25.0 / 3);
  EXPECT_EQ(json["subcategories"][1]["minutes_percent_of_classified"], 40.0);
  EXPECT_EQ(json["aborted"]["new_users"], 1);
  EXPECT_EQ(json["total"]["minutes_per_call"], 20.0);
}

// Reports whose numbers take each rule of the shares and averages: a
// classified share of nothing, subcategories without calls, negative
// minutes, a range that holds a level defined apart.
TEST(ReportExport, TheExportHasTheNumbersOfTheReport) {
  std::vector<std::pair<std::string, ReportInput>> inputs;
  inputs.emplace_back("levels", report_testing::LevelExample());
  inputs.emplace_back("summary", report_testing::SummaryExample());
  ReportInput unclassified = report_testing::LevelExample();
  // Levels 35 and 100 hold all the classified calls. Without them 3 calls and 25 minutes remain,
  // so the overall average still has a divisor and only the classified shares lose their base.
  unclassified.tables.level_calls[100] = 0;
  unclassified.tables.level_calls[35] = 0;
  unclassified.tables.level_minutes[100] = 0;
  unclassified.tables.level_minutes[35] = 0;
  inputs.emplace_back("nothing classified", unclassified);
  ReportInput negative = report_testing::LevelExample();
  // Classified minutes become -60 + 45 = -15 while the total stays positive at 10. Level 50 gains
  // 4 calls but no minutes, which gives an average of 0 rather than none.
  negative.tables.level_minutes[35] = -60;
  negative.tables.level_calls[50] = 4;
  inputs.emplace_back("negative classified minutes", negative);
  ReportInput overlapping = report_testing::LevelExample();
  // Level 35 keeps its 1 call and 30 minutes but now has an entry of its own besides the 30-40
  // range.
  report_testing::AddEntry(&overlapping.config, 35, 0, 3, "Within the range");
  overlapping.config.entries.push_back({30, 0});  // the range's first level, after its fold
  overlapping.tables.level_calls[30] = 2;
  inputs.emplace_back("overlapping entries", overlapping);
  for (auto& [what, in] : inputs) {
    SCOPED_TRACE(what);
    // The edits above leave the sample's totals stale, and both outputs take them as given.
    in.totals = ComputeTotals(in.config.level_class, in.tables);
    const std::string json = Json(in);
    EXPECT_EQ(test::ReportExportDifference(Report(in), json), "");
  }
}

// The comparison itself finds a number that differs, wherever it stands.
TEST(ReportExport, TheComparisonFindsANumberThatDiffers) {
  ReportInput in = report_testing::LevelExample();
  const std::string report = Report(in);
  const nlohmann::json json = nlohmann::json::parse(Json(in));
  struct Case {
    nlohmann::json::json_pointer where;
    double value;
    std::string_view difference;
  };
  // Each text is only the start of the expected message. The value 15.06 would round to 15.1 at
  // the one decimal the report prints, so it must count as different from 15.0.
  const Case kCases[] = {
      {"/entries/2/calls"_json_pointer, 2, "Connections, entry 30-40: 1 in the report, 2 in"},
      {"/entries/1/minutes_per_call"_json_pointer, 15.06, "Time, entry 20: 15.0 in the report"},
      {"/subcategories/1/calls_percent_of_classified"_json_pointer, 49.9,
       "Summary,       Members: 50.0 in the report, 49.9"},
      {"/aborted/new_users"_json_pointer, 2, "Connections, aborted: 1 in the report, 2"},
      {"/total/minutes"_json_pointer, 101, "Total for report: 100 in the report, 101"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.where.to_string());
    // A fresh copy for each case keeps the document to one altered number.
    nlohmann::json changed = json;
    // A misspelled last key would add a new member here instead of failing, so the paths must
    // match the export's names.
    changed[c.where] = c.value;
    const std::string difference = test::ReportExportDifference(report, changed.dump());
    EXPECT_TRUE(difference.starts_with(c.difference)) << difference;
  }
}

TEST(ReportExport, WhereTheReportCannotDivideNeitherCanTheExport) {
  ReportInput in = report_testing::LevelExample();
  // Clears the calls but keeps the 100 minutes, so the overall average has a divisor of zero.
  // Unlike an entry without calls, this must raise error 6 in both formats.
  in.tables.level_calls = {};
  in.totals = ComputeTotals(in.config.level_class, in.tables);
  test::ExpectError(6, [&] { Json(in); });
  test::ExpectError(6, [&] { ExportCsv(in.config, in.tables, in.totals, PeriodOf(in)); });
}

}  // namespace
}  // namespace tierlog
