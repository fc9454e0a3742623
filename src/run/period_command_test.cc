// The report of a period and the export, over a disk in memory: what they
// write, how they end, and that they touch no file.
#include "run/period_command.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "analysis/ledger.h"
#include "run/driver.h"
#include "run/run_end.h"
#include "support/caller_log.h"
#include "support/memory_environment.h"
#include "support/report_export_check.h"

namespace tierlog {
namespace {

using test::Call;
using test::MemoryEnvironment;

constexpr std::string_view kConfig =
    "CALLER1\r\nREPORT.TXT\r\n&HIST.DAT\r\n@Period board\r\n10 Users\r\n*Visitors\r\n"
    "20 Members\r\n30 Sysops\r\n*Staff\r\n";

// Two days of calls, as a run over them from no history counts them.
const std::string kCalls = Call("03-01-94 (10:00)", 10, 5) + Call("03-01-94 (11:00)", 20, 12) +
                           Call("03-02-94 (09:30)", 30, 40) + Call("03-02-94 (23:58)", 20, 3);
const LedgerBlock kBlock = {
    .from_stamp = 0,
    .to_stamp = 9403022358,
    .run_stamp = 199403030415,
    .days = {{.day = 940301, .levels = {{10, 1, 5}, {20, 1, 12}}, .new_user_aborts = 0},
             {.day = 940302, .levels = {{20, 1, 3}, {30, 1, 40}}, .new_user_aborts = 0}},
    // Names in the end row's last field, which the period leaves alone.
    .logs_read = {"CALLER1", "CALLER,", "10,20"},
};

// A board after the run over kCalls that wrote its history and report, with
// a ledger of `blocks`; the clock on 03-03-94.
MemoryEnvironment Board(std::initializer_list<LedgerBlock> blocks = {kBlock}) {
  MemoryEnvironment env;
  env.SetFile("TIERLOG.CFG", std::string(kConfig));
  env.SetFile("CALLER1", kCalls);
  EXPECT_EQ(RunTierlog("", &env), kExitSuccess) << env.err;
  env.err.clear();
  env.out.clear();
  std::string ledger(kLedgerHeader);
  for (const LedgerBlock& block : blocks) ledger += LedgerBlockText(block);
  env.SetFile("HIST.LDG", ledger);
  env.now = {1994, 3, 3, 4, 20, 0};
  return env;
}

// `report` with the period of its three headings replaced by `period`.
std::string WithPeriod(std::string report, std::string_view run, std::string_view period) {
  for (size_t at; (at = report.find(run)) != std::string::npos;) {
    report.replace(at, run.size(), period);
  }
  return report;
}

// The report of the days of the ledger is the report of a run over their
// calls, its header naming the period; nothing of the disk changes.
TEST(PeriodCommand, TheReportOfAPeriodIsTheReportOfItsDays) {
  for (std::string_view switches : {"", " /G", " /F"}) {
    SCOPED_TRACE(switches);
    MemoryEnvironment env = Board();
    ASSERT_EQ(RunTierlog("/S" + std::string(switches), &env), kExitSuccess);  // the report's form
    const std::string report = *env.Contents("REPORT.TXT");
    const auto before = env.AllContents();
    const size_t calls = env.native.calls.size();
    env.out.clear();
    EXPECT_EQ(RunTierlog("--period 02-15-94 03-02-94" + std::string(switches), &env), kExitSuccess);
    EXPECT_EQ(env.err, "");
    EXPECT_EQ(env.out, WithPeriod(report, "03-01-94 (10:00) to 03-02-94 (23:58)",
                                  "02-15-94 (00:00) to 03-02-94 (23:59)"));
    EXPECT_EQ(env.AllContents(), before);
    // Files opened to be read, and closed or let go: no other call.
    for (size_t i = calls; i < env.native.calls.size(); ++i) {
      const std::string& call = env.native.calls[i];
      const bool read = call.starts_with("open ") && !call.ends_with(" fails");
      EXPECT_TRUE(read || call.starts_with("close ") || call.starts_with("drop ")) << call;
    }
  }
}

TEST(PeriodCommand, ThePeriodTakesOnlyItsDays) {
  MemoryEnvironment env = Board();
  ASSERT_EQ(RunTierlog("--export json --period 03-02-94 03-02-94", &env), kExitSuccess) << env.err;
  const nlohmann::json json = nlohmann::json::parse(env.out);
  EXPECT_EQ(json["period"]["first"], "03-02-94 (00:00)");
  EXPECT_EQ(json["period"]["from"], "ledger");
  EXPECT_EQ(json["history"]["last"], "03-02-94 (23:58)");
  EXPECT_EQ(json["total"]["calls"], 2);
  EXPECT_EQ(json["total"]["minutes"], 43);
}

// The export of the history's counts holds the numbers of the last report.
TEST(PeriodCommand, TheExportWithoutAPeriodHasTheNumbersOfTheLastReport) {
  MemoryEnvironment env = Board();
  ASSERT_EQ(RunTierlog("--export json", &env), kExitSuccess) << env.err;
  EXPECT_EQ(test::ReportExportDifference(*env.Contents("REPORT.TXT"), env.out), "");
  EXPECT_EQ(nlohmann::json::parse(env.out)["period"]["from"], "history");
  env.out.clear();
  ASSERT_EQ(RunTierlog("--export csv", &env), kExitSuccess) << env.err;
  EXPECT_TRUE(env.out.starts_with("Row,Level,Name,")) << env.out;
  EXPECT_NE(env.out.find("\r\ntotal,,,,4,60,,,,,15\r\n"), std::string::npos) << env.out;
}

// How each end is said: one line on stderr for each cause.
TEST(PeriodCommand, EachEndHasItsStatusAndLines) {
  const LedgerBlock later = {.from_stamp = 9403011030,
                             .to_stamp = 9403022358,
                             .run_stamp = 199403022359,
                             .days = kBlock.days,
                             .logs_read = {}};
  const LedgerBlock undated = {
      .from_stamp = 0,
      .to_stamp = 9403022358,
      .run_stamp = 199403030415,
      .days = {kBlock.days[0], {.day = kUndatedDay, .levels = {{20, 2, 3}}, .new_user_aborts = 0}},
      .logs_read = {}};
  struct Case {
    std::string what;
    MemoryEnvironment env;
    std::string tail;
    int status;
    std::string err;
  };
  std::vector<Case> cases;
  cases.push_back({"no configuration", MemoryEnvironment(), "--period this-month", kExitFailure,
                   "tierlog: configuration file \"TIERLOG.CFG\" not found (looked for in "
                   "/board)\n"});
  {
    MemoryEnvironment env;
    env.SetFile("TIERLOG.CFG", "CALLER1\r\nREPORT.TXT\r\n10 Users\r\n*Users\r\n");
    cases.push_back({"no history", env, "--export csv", kExitFailure,
                     "tierlog: the configuration \"TIERLOG.CFG\" names no history (an & item), "
                     "so there are no counts to take the numbers from\n"});
  }
  {
    MemoryEnvironment env = Board();
    env.native.disk.directories[""].erase("HIST.LDG");
    cases.push_back({"no ledger", env, "--period last-month", kExitNoData,
                     "tierlog: no ledger \"HIST.LDG\" yet: the next run that writes the history "
                     "\"HIST.DAT\" begins it\n"});
  }
  {
    MemoryEnvironment env = Board();
    env.SetFile("HIST.LDG",
                std::string(kLedgerHeader) + "3/1/1994,10,1,5,,,,,\r\n" + LedgerBlockText(kBlock));
    cases.push_back({"a damaged ledger", env, "--period this-month", kExitFailure,
                     "tierlog: the ledger \"HIST.LDG\" is damaged at line 2 (the day "
                     "\"3/1/1994\", which is no MM-DD-YY), which no run writes: move it aside, "
                     "and the next run begins a new one\n"});
  }
  cases.push_back({"no minutes", Board(), "--period 02-01-94 02-28-94", kExitNoData,
                   "tierlog: no minutes in the period 02-01-94 (00:00) to 02-28-94 (23:59) of the "
                   "ledger \"HIST.LDG\": nothing written\n"});
  cases.push_back({"the whole ledger", Board(), "--period 03-01-94 03-02-94", kExitSuccess, ""});
  cases.push_back({"this month so far", Board(), "--period this-month", kExitSuccess, ""});
  cases.push_back({"a period that the last run did not see end", Board(),
                   "--period 03-01-94 03-03-94", kExitNeedsAction,
                   "tierlog: the ledger \"HIST.LDG\" holds the calls up to its last run, on "
                   "03-03-1994 (04:15) (its last call 03-02-94 (23:58)): the period's calls after "
                   "that are not in these numbers\n"});
  cases.push_back({"a ledger begun later", Board({later}), "--period 03-01-94 03-02-94",
                   kExitNeedsAction,
                   "tierlog: the ledger \"HIST.LDG\" begins after 03-01-94 (10:30), the "
                   "history's last call when it was begun: the period's calls before that are "
                   "not in these numbers\n"
                   "tierlog: the ledger \"HIST.LDG\" holds the calls up to its last run, on "
                   "03-02-1994 (23:59) (its last call 03-02-94 (23:58)): the period's calls after "
                   "that are not in these numbers\n"});
  cases.push_back({"undated calls", Board({undated}), "--export json --period 03-01-94 03-01-94",
                   kExitNeedsAction,
                   "tierlog: the ledger \"HIST.LDG\" holds 2 calls of dated lines without a date "
                   "in digits (day 00-00-00), which no period holds\n"});
  {
    MemoryEnvironment env = Board();
    env.stdout_fails = true;
    cases.push_back({"standard output", env, "--period this-month", kExitFailure,
                     "tierlog: standard output could not be written\n"});
  }
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RunTierlog(c.tail, &c.env), c.status);
    EXPECT_EQ(c.env.err, c.err);
    EXPECT_EQ(c.env.Contents("TIERLOG.ERR"), std::nullopt);
  }
}

// A block that a run appended and was cut off before the history took its
// stamp is not the history's: the period leaves it out, as the next run
// drops it.
TEST(PeriodCommand, ABlockTheHistoryDidNotReachIsLeftOut) {
  const LedgerBlock unreached = {
      .from_stamp = 9403022358,
      .to_stamp = 9403031200,
      .run_stamp = 199403031300,
      .days = {{.day = 940303, .levels = {{10, 7, 70}}, .new_user_aborts = 0}},
      .logs_read = {"CALLER1"}};
  MemoryEnvironment env = Board({kBlock, unreached});
  env.now = {1994, 3, 4, 0, 0, 0};
  ASSERT_EQ(RunTierlog("--export json --period this-month", &env), kExitSuccess) << env.err;
  EXPECT_EQ(nlohmann::json::parse(env.out)["total"]["calls"], 4);
}

}  // namespace
}  // namespace tierlog
