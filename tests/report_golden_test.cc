// End-to-end runs that write whole reports: configurations and caller logs
// giving the counts of the documented examples, compared byte for byte with
// the report file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/run_binary.h"

namespace tierlog::test {
namespace {

std::string Fixture(std::string_view name) {
  std::ifstream in(std::string(TIERLOG_SOURCE_DIR) + "/tests/data/report/" + std::string(name),
                   std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Crlf(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

// The header lines, for a report without a configured title and without
// colour codes.
std::string PlainHeader(std::string_view period) {
  return Crlf({
      "          PCBoard 14.5 Caller Log Security Level Distribution Report",
      "                   Version 3.1 Copyright 2026 TIERLOG authors",
      "",
      "Distribution of Calls - Summary            " + std::string(period),
      "",
      "                        Calls   *Percent of*     Time   *Percent of*   Minutes",
      "                                Total  Class            Total  Class   perCall",
      std::string(79, '-'),
  });
}

const std::string kLevelPeriod = "01-15-91 (14:22) to 01-16-91 (11:30)";

// The levels, ranges and subcategories of tests/data/report/levels.cfg,
// with one aborted new user and one call each at 20, 35, 77 and 100.
std::unique_ptr<ScopedTempDir> LevelExampleDir() {
  auto dir = std::make_unique<ScopedTempDir>();
  dir->Write("TIERLOG.CFG", Fixture("levels.cfg"));
  dir->Write("CALLER", Fixture("CALLER"));
  return dir;
}

TEST(ReportGolden, ConnectionsAndTimeExamplesWholeFile) {
  std::unique_ptr<ScopedTempDir> dir = LevelExampleDir();
  RunResult run = RunTierlogIn(dir->path(), {});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_FALSE(dir->Exists("TIERLOG.ERR")) << dir->Read("TIERLOG.ERR");
  std::string expected =
      PlainHeader(kLevelPeriod) +
      Crlf({
          "Total Visitors:             3   60.0%              25   25.0%             8.3",
          "",
          "      Members               1   20.0%  50.0%       30   30.0%  40.0%     30.0",
          "      Staff                 1   20.0%  50.0%       45   45.0%  60.0%     45.0",
          "Total Classified:           2   40.0%              75   75.0%            37.5",
          "",
          "Total for report:           5 calls               100 minutes            20.0",
          "",
          "Distribution of Calls - Connections        " + kLevelPeriod,
          std::string(79, '-'),
          " XX Unidentified Security Level:          1   20.0%",
          " ** Aborted Log-in/Access Denied          1   20.0%      1 was NEW USER",
          " 10 Unverified                            0    0.0%",
          " 20 New members                           1   20.0%",
          "    Total Visitors Calls:                 3   60.0%  ",
          "",
          " 30-40 Regular members                    1   20.0%",
          " 50 Sponsors                              0    0.0%",
          "    Total Members Calls:                  1   20.0%   50.0% of Classified Calls",
          "",
          "100 Sysop                                 1   20.0%",
          "    Total Staff Calls:                    1   20.0%   50.0% of Classified Calls",
          "",
          "    Total Calls Processed:                5   40.0% ( 2 ) Classified Calls",
          "",
          "Distribution of Calls - Time               " + kLevelPeriod,
          std::string(79, '-'),
          " XX Unidentified Security Level:          8    8.0%",
          " ** Aborted Log-in/Access Denied          2    2.0%         Minutes/Call",
          " 10 Unverified                            0    0.0%",
          " 20 New members                          15   15.0%             15.0",
          "    Total Visitors Time:                 25   25.0%  ",
          "",
          " 30-40 Regular members                   30   30.0%             30.0",
          " 50 Sponsors                              0    0.0%",
          "    Total Members Time:                  30   30.0%   40.0% of Classified Time",
          "",
          "100 Sysop                                45   45.0%             45.0",
          "    Total Staff Time:                    45   45.0%   60.0% of Classified Time",
          "",
          "    Total Minutes Used:                 100   75.0% ( 75 ) Classified Time",
      });
  EXPECT_EQ(dir->Read("REPORT.RPT"), expected);
}

TEST(ReportGolden, GraphicsAndFormFeedEndings) {
  struct Case {
    std::string_view option;
    std::string_view connections_start;  // the Summary's last line and the next heading
    std::string_view end;
  };
  const Case kCases[] = {
      {"/G",
       "minutes            20.0\r\n@POFF@\r\n@WAIT@@CLS@\r\n@X0E@PON@Distribution of Calls - "
       "Connections",
       "Classified Time@POFF@\r\n@WAIT@"},
      {"/F", "minutes            20.0\r\n\f\r\nDistribution of Calls - Connections",
       "Classified Time\r\n\f"},
      {"/F /G", "minutes            20.0\r\n@POFF@\r\n@WAIT@@CLS@\r\n@X0E@PON@Distribution",
       "Classified Time@POFF@\r\n@WAIT@"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.option);
    std::unique_ptr<ScopedTempDir> dir = LevelExampleDir();
    std::vector<std::string> args;
    for (size_t from = 0; from < c.option.size();) {
      size_t blank = c.option.find(' ', from);
      if (blank == std::string_view::npos) blank = c.option.size();
      args.emplace_back(c.option.substr(from, blank - from));
      from = blank + 1;
    }
    RunTierlogIn(dir->path(), args);
    std::string report = dir->Read("REPORT.RPT");
    ASSERT_GE(report.size(), c.end.size());
    EXPECT_EQ(report.substr(report.size() - c.end.size()), c.end);
    EXPECT_NE(report.find(c.connections_start), std::string::npos);
  }
}

// Three subcategories Regular, Verified and Sysops: 120 calls with 1500
// minutes, 60 with 900 and 20 with 400.
std::string SummaryExampleLog() {
  std::string log;
  int call = 0;
  auto add = [&](int level, int minutes) {
    int day = 1 + call / 100;
    int minute_of_day = call % 100;
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "02-%02d-91 (%02d:%02d)", day, 8 + minute_of_day / 60,
                  minute_of_day % 60);
    log += "*************************************\r\n";
    log += std::string(stamp, 16) + " Node 2  A CALLER  (9600) (N)  TOWN\r\n";
    log += "      Caller Security: " + std::to_string(level) + "\r\n";
    log += "      Minutes Used: " + std::to_string(minutes) + "\r\n";
    ++call;
  };
  for (int n = 0; n < 120; ++n) add(10, n < 100 ? 12 : 15);
  for (int n = 0; n < 60; ++n) add(20, 15);
  for (int n = 0; n < 20; ++n) add(30, 20);
  return log;
}

constexpr std::string_view kSummaryConfig =
    "CALLER\r\nREPORT.RPT\r\n10 Regular callers\r\n*Regular\r\n20 Verified callers\r\n"
    "*Verified\r\n30 Sysops\r\n*Sysops\r\n";

// The Summary rows: from after the rule line to the Connections heading.
std::string SummaryOf(const std::string& report, std::string_view rule,
                      std::string_view next_heading) {
  size_t from = report.find(rule);
  size_t to = report.find(next_heading);
  if (from == std::string::npos || to == std::string::npos) return "(sections not found)";
  from += rule.size();
  return report.substr(from, to - from);
}

TEST(ReportGolden, SummaryExampleWithAndWithoutGraphics) {
  ScopedTempDir dir;
  dir.Write("TIERLOG.CFG", kSummaryConfig);
  dir.Write("CALLER", SummaryExampleLog());

  RunTierlogIn(dir.path(), {});
  EXPECT_FALSE(dir.Exists("TIERLOG.ERR")) << dir.Read("TIERLOG.ERR");
  EXPECT_EQ(SummaryOf(dir.Read("REPORT.RPT"), std::string(79, '-') + "\r\n",
                      "Distribution of Calls - Connections"),
            Crlf({
                "Total Regular:            120   60.0%            1500   53.6%            12.5",
                "",
                "      Verified             60   30.0%  75.0%      900   32.1%  69.2%     15.0",
                "      Sysops               20   10.0%  25.0%      400   14.3%  30.8%     20.0",
                "Total Classified:          80   40.0%            1300   46.4%            16.3",
                "",
                "Total for report:         200 calls              2800 minutes            14.0",
                "",
            }));

  RunTierlogIn(dir.path(), {"/G"});
  EXPECT_EQ(
      SummaryOf(dir.Read("REPORT.RPT"), "@X03" + std::string(79, '-') + "\r\n",
                "@X0E@PON@Distribution of Calls - Connections"),
      Crlf({
          "@X0FTotal Regular:            120   60.0% @X0A        @X0F   1500   53.6%            "
          "12.5",
          "",
          "@X0F      Verified             60   30.0% @X0A 75.0%  @X0F    900   32.1% @X0A "
          "69.2%@X0F     15.0",
          "@X0F      Sysops               20   10.0% @X0A 25.0%  @X0F    400   14.3% @X0A "
          "30.8%@X0F     20.0",
          "@X0ATotal Classified:          80   40.0%            1300   46.4%            16.3",
          "",
          "@X0FTotal for report:         200 calls           @X0F   2800 minutes            14.0",
          "@POFF@",
          "@WAIT@@CLS@",
      }));
}

// The names in `dir` other than the error log and the captured output.
std::vector<std::string> FileNames(const ScopedTempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// An arithmetic error inside the report ends the run before the new report
// is complete: the report of the run before stays as it was, or none appears.
TEST(ReportGolden, ErrorInsideTheReportKeepsTheOldReport) {
  struct Case {
    std::string_view what;
    std::string config;
    std::string log;
    std::string_view body;
  };
  const Case kCases[] = {
      {"no subcategory: 11 after the Summary", "CALLER\r\nREPORT.RPT\r\n10 Users\r\n",
       Fixture("CALLER"), " 11  Terminal Error "},
      // A log-off line opens no call; its minutes go to level 0.
      {"minutes without calls: 6 in the first Summary row", Fixture("levels.cfg"),
       "01-15-91 (14:22) Off line for maintenance\r\n      Minutes Used: 5\r\n",
       " 6  Terminal Error "},
  };
  for (const Case& c : kCases) {
    for (bool old_report : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (old_report ? ", with an old report" : ""));
      ScopedTempDir dir;
      dir.Write("TIERLOG.CFG", c.config);
      dir.Write("CALLER", c.log);
      if (old_report) dir.Write("REPORT.RPT", "yesterday's report\r\n");
      RunTierlogIn(dir.path(), {});
      std::vector<std::string> bodies = ErrorLogBodies(dir);
      ASSERT_FALSE(bodies.empty());
      EXPECT_EQ(bodies.back(), c.body);
      if (old_report) {
        EXPECT_EQ(dir.Read("REPORT.RPT"), "yesterday's report\r\n");
        EXPECT_EQ(FileNames(dir),
                  (std::vector<std::string>{"CALLER", "REPORT.RPT", "TIERLOG.CFG", "TIERLOG.ERR"}));
      } else {
        EXPECT_EQ(FileNames(dir),
                  (std::vector<std::string>{"CALLER", "TIERLOG.CFG", "TIERLOG.ERR"}));
      }
    }
  }
}

}  // namespace
}  // namespace tierlog::test
