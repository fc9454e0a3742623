// Runs of the built program beside the lock of their history and report:
// a run waits while another holds it, ends when a lock file cannot be used,
// and under it removes the temporary files that earlier runs left there, and
// nothing else, not even its own files of that form.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "support/caller_log.h"
#include "support/required_tools.h"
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
  EXPECT_EQ(Names(dir.File("HIST")),
            (std::set<std::string>{"HIST.DAT", "HIST.LDG", "TIERLOG.LCK"}));
  std::set<std::string> out = kept;
  out.insert({"REPORT.TXT", "TIERLOG.LCK"});
  EXPECT_EQ(Names(dir.File("OUT")), out);
  EXPECT_TRUE(dir.Exists("TIERLOG-b1B2c3.TMP"));
  EXPECT_EQ(dir.Read("CALLER1"), Call("10-15-91 (19:20)", 10, 25));
}

// A lock file that is there and cannot be used would let runs go on
// without the lock: the run ends with error 75 before it reads the history,
// and names the lock file.
TEST(RunLock, LockFileThatCannotBeUsedEndsTheRunBeforeTheHistoryIsRead) {
  struct Case {
    std::string_view what;
    std::function<void(const ScopedTempDir&)> make;
    std::string_view why;
    bool unprivileged = false;  // made by root, met by another user
  };
  const Case kCases[] = {
      {"a link to nothing",
       [](const ScopedTempDir& d) {
         fs::create_symlink("/nonexistent", d.File("HIST/TIERLOG.LCK"));
       },
       "is a symbolic link, which is never followed"},
      {"a link to a file",
       [](const ScopedTempDir& d) {
         d.Write("NOTES.TXT", "notes");
         fs::create_symlink("../NOTES.TXT", d.File("HIST/TIERLOG.LCK"));
       },
       "is a symbolic link, which is never followed"},
      {"a directory",
       [](const ScopedTempDir& d) { fs::create_directory(d.File("HIST/TIERLOG.LCK")); },
       "is not a regular file"},
      {"a named pipe",
       [](const ScopedTempDir& d) {
         ASSERT_EQ(::mkfifo(d.File("HIST/TIERLOG.LCK").c_str(), 0666), 0);
       },
       "is not a regular file"},
      {"another user's file",
       [](const ScopedTempDir& d) {
         d.Write("HIST/TIERLOG.LCK", "");
         fs::permissions(d.File("HIST/TIERLOG.LCK"),
                         fs::perms::owner_read | fs::perms::owner_write);
       },
       "cannot be opened by this user", true},
  };
  const std::string unprivileged_problem = UnprivilegedRunProblem();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    if (c.unprivileged && !unprivileged_problem.empty()) {
      if (ToolsRequired())
        ADD_FAILURE() << unprivileged_problem << " (TIERLOG_REQUIRE_TOOLS is set)";
      continue;
    }
    ScopedTempDir dir;
    WriteBoard(dir);
    ASSERT_EQ(RunTierlogIn(dir.path(), {}).exit_status, 0);
    dir.Write("CALLER1", Call("10-15-91 (19:20)", 10, 25) + Call("10-16-91 (08:05)", 10, 5));
    fs::remove(dir.File("HIST/TIERLOG.LCK"));
    c.make(dir);
    const std::string history = dir.Read("HIST/HIST.DAT");
    const std::string report = dir.Read("OUT/REPORT.TXT");
    if (c.unprivileged) {
      for (const std::string& name : {std::string(), std::string("/HIST"), std::string("/OUT")}) {
        fs::permissions(dir.path() + name, fs::perms::all);
      }
      fs::permissions(dir.File("HIST/HIST.DAT"), fs::perms(0666));
    }

    ScopedTempDir capture;
    RunResult run = c.unprivileged ? RunTierlogUnprivilegedIn(dir.path(), {}, capture.path())
                                   : RunTierlogIn(dir.path(), {}, capture.path());
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.err,
              "tierlog: error 75 (path/file access error) locking history file \"HIST\\HIST.DAT\": "
              "its lock file \"HIST/TIERLOG.LCK\" " +
                  std::string(c.why) +
                  ", so the run cannot keep other runs out; remove it; nothing written; see "
                  "TIERLOG.ERR\n");
    EXPECT_EQ(ErrorLogBodies(dir), (std::vector<std::string>{" 75  Terminal Error "}));
    EXPECT_EQ(dir.Read("HIST/HIST.DAT"), history);
    EXPECT_EQ(dir.Read("OUT/REPORT.TXT"), report);
  }
}

// The configuration, a caller log, the history or an old report may be named
// like a temporary file ("TIERLOG-" + six letters or digits + ".TMP"): the
// removal under the lock passes over the run's own files, and takes only
// what earlier runs left.
TEST(RunLock, RunsOwnFilesNamedLikeTemporaryFilesAreKept) {
  const std::string one = Call("10-15-91 (19:20)", 10, 25);
  const std::string two = one + Call("10-16-91 (08:05)", 10, 5);
  struct Case {
    std::string_view what;
    std::string config_name;  // the command line's
    std::string config;
    std::string log;  // the caller log's name
    std::string kept;
    int exit_status;
  };
  const Case kCases[] = {
      {"the configuration", "TIERLOG-CONFIG.TMP",
       "CALLER1\r\nREPORT.TXT\r\n10 Users\r\n*Members\r\n", "CALLER1", "TIERLOG-CONFIG.TMP", 0},
      {"a caller log", "TIERLOG.CFG",
       "TIERLOG-LOG001.TMP\r\nREPORT.TXT\r\n10 Users\r\n*Members\r\n", "TIERLOG-LOG001.TMP",
       "TIERLOG-LOG001.TMP", 0},
      {"an old report, by a run that writes none", "TIERLOG.CFG",
       "CALLER9\r\nTIERLOG-REPORT.TMP\r\n10 Users\r\n*Members\r\n", "CALLER1", "TIERLOG-REPORT.TMP",
       1},
      {"a caller log through a link", "TIERLOG.CFG",
       "CALLER,1\r\nREPORT.TXT\r\n10 Users\r\n*Members\r\n", "TIERLOG-LINKED.TMP",
       "TIERLOG-LINKED.TMP", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    dir.Write(c.config_name, c.config);
    dir.Write(c.log, one);
    if (c.log == "TIERLOG-LINKED.TMP") fs::create_symlink(c.log, dir.File("CALLER1"));
    if (c.kept == "TIERLOG-REPORT.TMP") dir.Write(c.kept, "an old report\r\n");
    dir.Write("TIERLOG-left00.TMP", "left by a killed run");
    const std::string kept = dir.Read(c.kept);
    RunResult run = RunTierlogIn(dir.path(), {c.config_name});
    EXPECT_EQ(run.exit_status, c.exit_status) << run.err;
    EXPECT_EQ(dir.Read(c.kept), kept);
    EXPECT_FALSE(dir.Exists("TIERLOG-left00.TMP"));
  }

  // A history of that form is read by the next run, not removed before.
  ScopedTempDir dir;
  dir.Write("TIERLOG.CFG",
            "CALLER1\r\nREPORT.TXT\r\n&TIERLOG-HIST01.TMP\r\n10 Users\r\n*Members\r\n");
  dir.Write("CALLER1", one);
  ASSERT_EQ(RunTierlogIn(dir.path(), {}).exit_status, 0);
  dir.Write("CALLER1", two);
  ASSERT_EQ(RunTierlogIn(dir.path(), {}).exit_status, 0);
  const std::string history = dir.Read("TIERLOG-HIST01.TMP");
  ASSERT_EQ(history.size(), 2090u);
  // LevelCalls[10], little-endian at 42 + 4 * 10.
  EXPECT_EQ(static_cast<unsigned char>(history[82]), 2);
}

}  // namespace
}  // namespace tierlog::test
