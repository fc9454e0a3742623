// End-to-end runs of the program on a board whose logs are just large enough
// to be scanned in chunks on threads: every file it leaves, the screen and
// stderr are byte for byte those of the same runs with TIERLOG_THREADS=1.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/caller_log.h"
#include "support/run_binary.h"

namespace tierlog::test {
namespace {

// Three node logs above 8 MiB: plain calls; the same with CR NUL line ends
// around the first cut, where no chunk can then be cut; and calls with
// fractional minutes, which the chunks leave to the scan of the whole log.
std::vector<std::string> Logs(int from_minute) {
  std::string odd = CallsOfSize(size_t{9} << 20, from_minute + 3);
  constexpr size_t kCut = size_t{4} << 20;  // where the second chunk is cut
  for (size_t at = kCut - 100000; at < kCut + 100000; ++at) {
    if (odd[at] == '\n') odd[at] = '\0';
  }
  std::string fractional = CallsOfSize(size_t{9} << 20, from_minute + 5);
  fractional.insert(fractional.size() / 2, MinutesLine(" 12.5") + "\r\n");
  return {CallsOfSize(size_t{9} << 20, from_minute), odd, fractional};
}

struct Board {
  ScopedTempDir dir;
  std::vector<std::string> outputs;  // stdout and stderr of each run
};

// Two runs with a history, the second after the logs grew and with /S.
void RunTwice(const std::string& threads, Board* board) {
  board->dir.Write("TIERLOG.CFG",
                   "CALLER,1,2,3\r\nREPORT.TXT\r\n&HIST.DAT\r\n@Chunks\r\n10 Users\r\n20 "
                   "More\r\n*Members\r\n");
  CommandOptions options;
  options.environment = {{"TIERLOG_THREADS", threads}};
  std::vector<std::string> logs = Logs(0);
  for (int run = 0; run < 2; ++run) {
    for (size_t i = 0; i < logs.size(); ++i) {
      board->dir.Write("CALLER" + std::to_string(i + 1), logs[i]);
    }
    std::vector<std::string> command = {TIERLOG_BINARY};
    if (run == 1) command.push_back("/S");
    RunResult result = RunCommandIn(board->dir.path(), command, options);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    board->outputs.push_back(result.out);
    board->outputs.push_back(result.err);
    for (std::string& log : logs) log += Call(StampAt(200000 + run), 10, 3);
  }
}

TEST(ChunkedScanEndToEnd, LogsAboveTheThresholdGiveTheOneThreadRunsBytes) {
  Board one, four;
  RunTwice("1", &one);
  RunTwice("4", &four);
  EXPECT_EQ(four.outputs, one.outputs);
  const std::map<std::string, std::string> expected = DirectoryContents(one.dir.path());
  EXPECT_EQ(DirectoryContents(four.dir.path()), expected);
  EXPECT_EQ(expected.count("TIERLOG.ERR"), 0u);
  EXPECT_EQ(expected.count("REPORT.TXT"), 1u);
}

}  // namespace
}  // namespace tierlog::test
