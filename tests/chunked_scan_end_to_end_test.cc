// End-to-end runs of the program on a board whose logs are just large enough
// to be scanned in chunks on threads: every file it leaves, the screen and
// stderr are byte for byte those of the same runs with TIERLOG_THREADS=1,
// also where the system refuses some or all of the threads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/caller_log.h"
#include "support/file_sets.h"
#include "support/required_tools.h"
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
  EXPECT_EQ(DifferingFiles(DirectoryContents(four.dir.path()), expected), "");
  EXPECT_EQ(expected.count("TIERLOG.ERR"), 0u);
  EXPECT_EQ(expected.count("REPORT.TXT"), 1u);
}

// The threads a run started and those the system refused, from strace's
// record of its clone calls.
struct ThreadStarts {
  int started = 0;
  int refused = 0;
};

ThreadStarts CountThreadStarts(const std::string& record) {
  ThreadStarts starts;
  std::istringstream lines(record);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("clone") == std::string::npos) continue;
    if (line.find("= -1 EAGAIN") != std::string::npos) {
      ++starts.refused;
    } else if (line.find(" = ") != std::string::npos) {
      ++starts.started;
    }
  }
  return starts;
}

// A user that no other process runs as, so that the limit on its processes
// counts only the traced run: strace, the program and its threads. It is
// made from this test's process id, so that two checkouts running the suite
// at once do not share one user's limit; no account needs to exist for it.
unsigned ThreadLimitedUser() { return 1'000'000u + static_cast<unsigned>(getpid()); }

TEST(ChunkedScanEndToEnd, ThreadsTheSystemRefusesLeaveTheOneThreadRunsBytes) {
  if (const std::string problem = UnprivilegedRunProblem(); !problem.empty()) {
    TIERLOG_SKIP_WITHOUT(problem);
  }
  if (!CanTrace()) TIERLOG_SKIP_WITHOUT("strace is missing or may not trace here");
  const std::string config = "CALLER1\r\nREPORT.TXT\r\n&HIST.DAT\r\n10 Users\r\n*Members\r\n";
  const std::string log = CallsOfSize(size_t{20} << 20);  // five chunks: four threads asked for

  ScopedTempDir reference;
  reference.Write("TIERLOG.CFG", config);
  reference.Write("CALLER1", log);
  CommandOptions one_thread;
  one_thread.environment = {{"TIERLOG_THREADS", "1"}};
  const RunResult expected = RunCommandIn(reference.path(), {TIERLOG_BINARY}, one_thread);
  ASSERT_EQ(expected.exit_status, 0) << expected.err;

  // Under strace the user's processes are strace and the program: a limit
  // of 2 leaves no room for a thread, 3 for one, 4 for two.
  const struct {
    int process_limit;
    int threads_started;
  } cases[] = {{2, 0}, {3, 1}, {4, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE("process limit " + std::to_string(c.process_limit));
    ScopedTempDir board, trace;
    board.Write("TIERLOG.CFG", config);
    board.Write("CALLER1", log);
    for (const ScopedTempDir* dir : {&board, &trace}) {
      std::filesystem::permissions(dir->path(), std::filesystem::perms::all);
    }
    const std::string user = std::to_string(ThreadLimitedUser());
    const std::string limit = std::to_string(c.process_limit);
    CommandOptions options = TracedRunOptions();
    options.capture = true;
    options.capture_directory = trace.path();
    options.environment.emplace_back("TIERLOG_THREADS", "4");
    const RunResult run = RunCommandIn(
        board.path(),
        {"/usr/bin/prlimit", "--nproc=" + limit + ":" + limit, "/usr/bin/setpriv",
         "--reuid=" + user, "--regid=" + user, "--clear-groups", std::string(kStrace), "-f", "-qq",
         "-e", "trace=clone,clone3", "-o", trace.File("record"), UnprivilegedBinary()},
        options);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, expected.out);
    EXPECT_EQ(run.err, expected.err);
    EXPECT_EQ(DifferingFiles(DirectoryContents(board.path()), DirectoryContents(reference.path())),
              "");
    const ThreadStarts starts = CountThreadStarts(trace.Read("record"));
    EXPECT_EQ(starts.started, c.threads_started);
    // One refusal ends the program's starts; under ThreadSanitizer its runtime
    // may have tried a thread of its own first.
    EXPECT_GE(starts.refused, 1);
  }
}

}  // namespace
}  // namespace tierlog::test
