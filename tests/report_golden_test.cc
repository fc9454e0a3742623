// End-to-end runs that write whole reports: configurations and caller logs
// giving the counts of the documented examples, compared byte for byte with
// the golden reports under tests/data/report/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/caller_log.h"
#include "support/report_test_data.h"
#include "support/run_binary.h"

namespace tierlog::test {
namespace {

using report_testing::ReportFixture;

// The levels, ranges and subcategories of tests/data/report/levels.cfg,
// with one aborted new user and one call each at 20, 35, 77 and 100.
std::unique_ptr<ScopedTempDir> LevelExampleDir() {
  auto dir = std::make_unique<ScopedTempDir>();
  dir->Write("TIERLOG.CFG", ReportFixture("levels.cfg"));
  dir->Write("CALLER", ReportFixture("CALLER"));
  return dir;
}

TEST(ReportGolden, LevelExampleWholeFileForEachSwitch) {
  struct Case {
    std::vector<std::string> args;
    std::string_view golden;
  };
  const Case kCases[] = {
      {{}, "levels.rpt"},
      {{"/G"}, "levels-graphics.rpt"},
      {{"/F"}, "levels-formfeed.rpt"},
      {{"/F", "/G"}, "levels-graphics.rpt"},  // /G's @WAIT@ wins over /F
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.golden);
    std::unique_ptr<ScopedTempDir> dir = LevelExampleDir();
    RunResult run = RunTierlogIn(dir->path(), c.args);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_FALSE(dir->Exists("TIERLOG.ERR")) << dir->Read("TIERLOG.ERR");
    EXPECT_EQ(dir->Read("REPORT.RPT"), ReportFixture(c.golden));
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
    log += Call(std::string_view(stamp, 16), level, minutes);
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

TEST(ReportGolden, SummaryExampleWholeFileWithAndWithoutGraphics) {
  ScopedTempDir dir;
  dir.Write("TIERLOG.CFG", kSummaryConfig);
  dir.Write("CALLER", SummaryExampleLog());

  RunTierlogIn(dir.path(), {});
  EXPECT_FALSE(dir.Exists("TIERLOG.ERR")) << dir.Read("TIERLOG.ERR");
  EXPECT_EQ(dir.Read("REPORT.RPT"), ReportFixture("summary.rpt"));

  RunTierlogIn(dir.path(), {"/G"});
  EXPECT_EQ(dir.Read("REPORT.RPT"), ReportFixture("summary-graphics.rpt"));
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
       ReportFixture("CALLER"), " 11  Terminal Error "},
      // A log-off line opens no call; its minutes go to level 0.
      {"minutes without calls: 6 in the first Summary row", ReportFixture("levels.cfg"),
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
        EXPECT_EQ(FileNames(dir), (std::vector<std::string>{"CALLER", "REPORT.RPT", "TIERLOG.CFG",
                                                            "TIERLOG.ERR", "TIERLOG.LCK"}));
      } else {
        EXPECT_EQ(FileNames(dir), (std::vector<std::string>{"CALLER", "TIERLOG.CFG", "TIERLOG.ERR",
                                                            "TIERLOG.LCK"}));
      }
    }
  }
}

}  // namespace
}  // namespace tierlog::test
