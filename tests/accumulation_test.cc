// End-to-end runs that carry the counts in a history file from run to run
// while the node logs of a board grow between the runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "support/caller_log.h"
#include "support/run_binary.h"

namespace tierlog::test {
namespace {

// The sample board: three node logs of March 1994 whose calls interleave in
// time, LogList CALLER,1,2,3, report SECURITY.RPT, history SECURITY.HST.
constexpr std::array<std::string_view, 3> kLogs = {"CALLER1", "CALLER2", "CALLER3"};
using Logs = std::array<std::string, kLogs.size()>;

// What the node had written of `log` by `cut` (YYMMDDHHMM): everything
// before the first call stamped at `cut` or later and its separator line.
// Calls are written whole, so no call is in progress at a cut; the cuts
// below also find no aborted log-in as the last call of the last log, which
// would still be open there (the next run passes over its separator).
std::string WrittenBy(std::string_view log, long long cut) {
  size_t previous = 0;  // start of the line before
  for (size_t start = 0; start < log.size();) {
    size_t end = log.find("\r\n", start);
    if (end == std::string_view::npos) end = log.size();
    std::string_view line = log.substr(start, end - start);
    if (line.size() >= 16 && line[2] == '-' && StampOf(line) >= cut) {
      bool separator = start > 0 && log[previous] == '*';
      return std::string(log.substr(0, separator ? previous : start));
    }
    previous = start;
    start = end + 2;
  }
  return std::string(log);
}

// Writes the logs and runs the program on them. A run where the second
// node had no call since the run before says so for its log (`quiet_until`:
// the stamp of its last call and the history's).
void RunOver(const ScopedTempDir& dir, const Logs& logs, std::string_view quiet_until = "",
             std::string_view history_stamp = "") {
  for (size_t i = 0; i < kLogs.size(); ++i) dir.Write(kLogs[i], logs[i]);
  RunResult run = RunTierlogIn(dir.path(), {});
  if (quiet_until.empty()) {
    EXPECT_EQ(run.err, "");
  } else {
    const std::string line = "tierlog: caller log \"CALLER2\" added no call: its calls, up to " +
                             std::string(quiet_until) + ", are all stamped before " +
                             std::string(history_stamp) + ", the latest the history ";
    EXPECT_TRUE(run.err.starts_with(line)) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
  }
  EXPECT_FALSE(dir.Exists("TIERLOG.ERR")) << dir.Read("TIERLOG.ERR");
}

TEST(Accumulation, RunsWhileTheLogsGrowCountLikeOneRunOverTheWholeLogs) {
  Logs full;
  for (size_t i = 0; i < kLogs.size(); ++i) full[i] = SampleBoardFile(kLogs[i]);
  // One more call on the first node after everything else.
  Logs grown = full;
  grown[0] +=
      "*******************************************************************************\r\n"
      "03-31-94 (08:15) Node 1  MARY SMITH  (14400) (12)  Akron, OH\r\n"
      "      Caller Security: 30\r\n"
      "      Minutes Used: 9\r\n";
  const std::string config = SampleBoardFile("TIERLOG.CFG");

  ScopedTempDir whole;
  whole.Write("TIERLOG.CFG", config);
  RunOver(whole, grown);
  const std::string report = whole.Read("SECURITY.RPT");
  const std::string history = whole.Read("SECURITY.HST");
  ASSERT_EQ(history.size(), 2090u);

  struct Case {
    const char* name;
    std::vector<long long> cuts;  // a run over what the nodes had written by each
  };
  const Case kCases[] = {
      {"once in mid-month", {9403160000}},
      // Now and then at 3:00; the last run after the second node's last call.
      {"nights", {9403020300, 9403080300, 9403120300, 9403200300, 9403300300, 9403301200}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    dir.Write("TIERLOG.CFG", config);
    for (long long cut : c.cuts) {
      Logs written;
      for (size_t i = 0; i < kLogs.size(); ++i) written[i] = WrittenBy(full[i], cut);
      RunOver(dir, written);
    }
    // The second node's last call is at 11:10 on the 30th, before the last
    // cut and the other nodes' last calls: a log that added nothing while
    // the others did, which is what a node whose clock is behind looks like.
    if (c.cuts.back() > 9403301110) {
      RunOver(dir, full, "03-30-94 (11:10)", "03-30-94 (11:54)");
    } else {
      RunOver(dir, full);
    }
    RunOver(dir, grown, "03-30-94 (11:10)", "03-30-94 (21:58)");
    EXPECT_EQ(dir.Read("SECURITY.RPT"), report);
    EXPECT_EQ(dir.Read("SECURITY.HST"), history);
  }

  // A run without history over the same logs writes the same report.
  ScopedTempDir plain;
  std::string without_history = config;
  size_t item = without_history.find("&SECURITY.HST\r\n");
  ASSERT_NE(item, std::string::npos);
  without_history.erase(item, 15);
  plain.Write("TIERLOG.CFG", without_history);
  RunOver(plain, grown);
  EXPECT_EQ(plain.Read("SECURITY.RPT"), report);
}

}  // namespace
}  // namespace tierlog::test
