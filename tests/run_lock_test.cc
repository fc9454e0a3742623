// Runs of the built program beside the lock of their history and report:
// a run waits while another holds it, and under it removes the temporary
// files that earlier runs left there, and nothing else.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "support/caller_log.h"
#include "support/run_binary.h"

namespace tierlog::test {
namespace {

namespace fs = std::filesystem;

const std::string kConfig =
    "CALLER1\r\nOUT\\REPORT.TXT\r\n&HIST\\HIST.DAT\r\n10 Users\r\n*Members\r\n";

void WriteBoard(const ScopedTempDir& dir) {
  dir.Write("TIERLOG.CFG", kConfig);
  dir.Write("CALLER1", Call("10-15-91 (19:20)", 10, 25));
  fs::create_directory(dir.File("OUT"));
  fs::create_directory(dir.File("HIST"));
}

TEST(RunLock, RunWaitsWhileAnotherHoldsTheLockOfItsHistory) {
  ScopedTempDir dir;
  WriteBoard(dir);
  // Another run, as far as the lock can tell.
  int other = ::open(dir.File("HIST/TIERLOG.LCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  std::atomic<bool> ended{false};
  RunResult run;
  std::thread running([&] {
    run = RunTierlogIn(dir.path(), {});
    ended = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  EXPECT_FALSE(ended);
  EXPECT_FALSE(dir.Exists("HIST/HIST.DAT"));
  EXPECT_FALSE(dir.Exists("OUT/REPORT.TXT"));
  ::close(other);  // the other run ends
  running.join();
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(dir.Read("HIST/HIST.DAT").size(), 2090u);
  EXPECT_TRUE(dir.Exists("OUT/REPORT.TXT"));
  EXPECT_FALSE(dir.Exists("TIERLOG.ERR"));
}

// The entries of `directory`.
std::set<std::string> Names(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

TEST(RunLock, TemporaryFilesLeftBesideTheHistoryAndTheReportAreRemovedAndNothingElse) {
  ScopedTempDir dir;
  WriteBoard(dir);
  // Left by killed runs: removed.
  dir.Write("HIST/TIERLOG-a1B2c3.TMP", std::string(2090, 'h'));
  dir.Write("OUT/TIERLOG-Zz9900.TMP", "half a report");
  // Not of this program's form, or not a file of its own, or elsewhere: kept.
  const std::set<std::string> kept = {"TIERLOG-a1B2c.TMP",  "TIERLOG-a1B2c3.TMP.BAK",
                                      "tierlog-a1b2c3.tmp", "TIERLOG-a1_2c3.TMP",
                                      "TIERLOG-link00.TMP", "TIERLOG-dir000.TMP"};
  for (const std::string& name : kept) {
    if (name == "TIERLOG-link00.TMP") {
      fs::create_symlink("../CALLER1", dir.File("OUT/" + name));
    } else if (name == "TIERLOG-dir000.TMP") {
      fs::create_directory(dir.File("OUT/" + name));
    } else {
      dir.Write("OUT/" + name, "kept");
    }
  }
  dir.Write("TIERLOG-b1B2c3.TMP", "beside the configuration, where nothing is replaced");

  RunResult run = RunTierlogIn(dir.path(), {});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(Names(dir.File("HIST")), (std::set<std::string>{"HIST.DAT", "TIERLOG.LCK"}));
  std::set<std::string> out = kept;
  out.insert({"REPORT.TXT", "TIERLOG.LCK"});
  EXPECT_EQ(Names(dir.File("OUT")), out);
  EXPECT_TRUE(dir.Exists("TIERLOG-b1B2c3.TMP"));
  EXPECT_EQ(dir.Read("CALLER1"), Call("10-15-91 (19:20)", 10, 25));
}

}  // namespace
}  // namespace tierlog::test
