// End-to-end runs with injected file faults: each ends with exit status 2,
// one terminal-error line where the error log can be written, a line on
// stderr that names the step and the file, and no earlier history or report
// bytes lost to a run that failed before writing them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/caller_log.h"
#include "support/required_tools.h"
#include "support/run_binary.h"

namespace tierlog::test {
namespace {

using Bodies = std::vector<std::string>;
namespace fs = std::filesystem;

// Builds the five configuration names and entries the fault cases share, each line ended by CR LF.
// Only the caller-log list, the report and the history vary, so Config("CALLER1", "REPORT.TXT",
// "HIST.DAT") starts "CALLER1\r\nREPORT.TXT\r\n&HIST.DAT\r\n". The views are turned into strings
// first because std::string has no + for them.
std::string Config(std::string_view log_list, std::string_view report, std::string_view history) {
  return std::string(log_list) + "\r\n" + std::string(report) + "\r\n&" + std::string(history) +
         "\r\n@Fault board\r\n10 Users\r\n*Members\r\n";
}

// The sound configuration of the earlier run. The cases that rewrite TIERLOG.CFG change just one
// of these three names, so the other files of that run stay in use.
const std::string kDefaultConfig = Config("CALLER1", "REPORT.TXT", "HIST.DAT");

// The files of an earlier sound run, and a log that has grown since, so that
// a run that got as far as the history write would change the history.
void PrepareEarlierRun(const ScopedTempDir& dir) {
  dir.Write("TIERLOG.CFG", kDefaultConfig);
  dir.Write("CALLER1", Call("10-15-91 (19:20)", 10, 25));
  RunResult first = RunTierlogIn(dir.path(), {});
  // A failed ASSERT leaves only this function, not the test that called it, so callers check
  // HasFatalFailure() before they go on.
  ASSERT_EQ(first.exit_status, 0);
  // The log must be absent here, since the tests later expect TIERLOG.ERR to hold exactly the one
  // line of the faulted run.
  ASSERT_FALSE(dir.Exists("TIERLOG.ERR")) << dir.Read("TIERLOG.ERR");
  ASSERT_EQ(dir.Read("HIST.DAT").size(), 2090u);
  ASSERT_FALSE(dir.Read("REPORT.TXT").empty());
  dir.Write("CALLER1", Call("10-15-91 (19:20)", 10, 25) + Call("10-16-91 (08:05)", 10, 5));
}

// Only removes the file. The caller then puts a symbolic link in its place, which create_symlink
// would refuse while the name is taken.
void Replace(const ScopedTempDir& dir, std::string_view name) { fs::remove(dir.File(name)); }

// A new report is written under a temporary name until it is complete; a
// failed run leaves none of those behind.
void ExpectNoTemporaryFiles(const ScopedTempDir& dir) {
  // The hyphen in the prefix matters: TIERLOG.CFG and TIERLOG.ERR belong in the directory and must
  // not match.
  for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("TIERLOG-")) << entry.path();
  }
}

// The file has to go first, because create_directory fails where a regular file already has the
// name. A name not in use is fine, as fs::remove then just returns false.
void MakeDirectory(const ScopedTempDir& dir, std::string_view name) {
  fs::remove(dir.File(name));
  fs::create_directory(dir.File(name));
}

// One fault and what the run must leave behind. A false flag means the file is not compared, not
// that it must have changed: it is also false where the injection itself replaces the file, as
// when HIST.DAT becomes a directory.
struct FaultCase {
  std::string name;
  std::function<void(const ScopedTempDir&)> inject;
  std::string body;   // the one error-log line's body
  bool history_kept;  // the run ends before the history write
  bool report_kept;   // the run ends before the report is created
  std::string err;    // stderr, without "tierlog: " and "; see TIERLOG.ERR\n"
};

std::vector<FaultCase> FaultCases() {
  return {
      {"report directory missing",
       [](const ScopedTempDir& d) {
         // The REPORT.TXT of the earlier run is no longer named here, and comparing it shows that
         // it was left alone. The history is written before the report, hence "history updated".
         d.Write("TIERLOG.CFG", Config("CALLER1", "NODIR\\REPORT.TXT", "HIST.DAT"));
       },
       " 76  Terminal Error ", false, true,
       "error 76 (path not found) creating report \"NODIR\\REPORT.TXT\"; history updated, no "
       "report written"},
      {"report path through a regular file",
       [](const ScopedTempDir& d) {
         // CALLER1 exists but is a regular file, so nothing can be looked up beneath it; the
         // expected error is the same 76 as for a missing directory.
         d.Write("TIERLOG.CFG", Config("CALLER1", "CALLER1\\REPORT.TXT", "HIST.DAT"));
       },
       " 76  Terminal Error ", false, true,
       "error 76 (path not found) creating report \"CALLER1\\REPORT.TXT\"; history updated, no "
       "report written"},
      {"report path a directory", [](const ScopedTempDir& d) { MakeDirectory(d, "REPORT.TXT"); },
       " 75  Terminal Error ", false, false,
       "error 75 (path/file access error) creating report \"REPORT.TXT\"; history updated, no "
       "report written"},
      {"report on a full device",
       [](const ScopedTempDir& d) {
         // /dev/full can be opened but refuses every write with "no space left", so the fault
         // comes while the report is written and not when it is created.
         Replace(d, "REPORT.TXT");
         fs::create_symlink("/dev/full", d.File("REPORT.TXT"));
       },
       " 61  Terminal Error ", false, false,
       "error 61 (disk full) writing report \"REPORT.TXT\"; history updated, no report written"},
      {"history file a directory", [](const ScopedTempDir& d) { MakeDirectory(d, "HIST.DAT"); },
       " 75  Terminal Error ", false, true,
       "error 75 (path/file access error) reading history file \"HIST.DAT\"; nothing written"},
      {"history on a full device",
       [](const ScopedTempDir& d) {
         // The same device in place of the history. The run must stop at this write, so the report
         // of the earlier run has to survive.
         Replace(d, "HIST.DAT");
         fs::create_symlink("/dev/full", d.File("HIST.DAT"));
       },
       " 61  Terminal Error ", false, true,
       "error 61 (disk full) writing history file \"HIST.DAT\"; nothing written"},
      {"history directory missing",
       [](const ScopedTempDir& d) {
         d.Write("TIERLOG.CFG", Config("CALLER1", "REPORT.TXT", "NODIR\\HIST.DAT"));
       },
       " 76  Terminal Error ", true, true,
       "error 76 (path not found) reading history file \"NODIR\\HIST.DAT\"; nothing written"},
      {"caller log a directory", [](const ScopedTempDir& d) { MakeDirectory(d, "CALLER1"); },
       " 75  Terminal Error ", true, true,
       "error 75 (path/file access error) opening caller log \"CALLER1\"; nothing written"},
      {"configuration file a directory",
       [](const ScopedTempDir& d) { MakeDirectory(d, "TIERLOG.CFG"); }, " 75  Terminal Error ",
       true, true,
       "error 75 (path/file access error) opening configuration file \"TIERLOG.CFG\"; nothing "
       "written"},
      {"log list directory missing",
       [](const ScopedTempDir& d) {
         // The list gives a base and a suffix, which join to NODIR\CALLER1 in the message. A
         // missing directory ends the run with 76, unlike a missing log in a directory that
         // exists, which is logged as 53.
         d.Write("TIERLOG.CFG", Config("NODIR\\CALLER,1", "REPORT.TXT", "HIST.DAT"));
       },
       " 76  Terminal Error ", true, true,
       "error 76 (path not found) opening caller log \"NODIR\\CALLER1\"; nothing written"},
      {"log list path through a regular file",
       [](const ScopedTempDir& d) {
         d.Write("TIERLOG.CFG", Config("CALLER1\\CALLER1", "REPORT.TXT", "HIST.DAT"));
       },
       " 76  Terminal Error ", true, true,
       "error 76 (path not found) opening caller log \"CALLER1\\CALLER1\"; nothing written"},
  };
}

TEST(FaultInjection, EachFaultEndsTheRunWithItsErrorAndLosesNothing) {
  for (const FaultCase& c : FaultCases()) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    PrepareEarlierRun(dir);
    if (::testing::Test::HasFatalFailure()) return;
    // Both files are read before the injection, which may remove or replace them.
    std::string history = dir.Read("HIST.DAT");
    std::string report = dir.Read("REPORT.TXT");
    c.inject(dir);

    RunResult run = RunTierlogIn(dir.path(), {});
    EXPECT_EQ(run.exit_status, 2);
    // The whole of stderr is compared, so any extra line fails the case.
    EXPECT_EQ(run.err, "tierlog: " + c.err + "; see TIERLOG.ERR\n");
    EXPECT_EQ(ErrorLogBodies(dir), (Bodies{c.body}));
    if (c.history_kept) {
      // Guarded because in some cases HIST.DAT is by now a directory or a link to a device, with
      // no earlier bytes to compare.
      EXPECT_EQ(dir.Read("HIST.DAT"), history);
    }
    if (c.report_kept) {
      EXPECT_EQ(dir.Read("REPORT.TXT"), report);
    }
    ExpectNoTemporaryFiles(dir);
  }
}

TEST(FaultInjection, ErrorLogThatCannotBeWrittenIsReportedOnStderr) {
  struct Case {
    std::string name;
    bool write_config;
  };
  for (const Case& c : {Case{"missing configuration (53)", false},
                        Case{"log entry without description (5)", true}}) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    // The entry "10" has a level but no description, which is error 5. Without this file the run
    // fails earlier, on the missing configuration.
    if (c.write_config) dir.Write("TIERLOG.CFG", "CALLER1\r\nREPORT.TXT\r\n10\r\n");
    // A directory under the log's name makes opening it for writing fail whatever the user's
    // rights, so this also works as root.
    fs::create_directory(dir.File("TIERLOG.ERR"));
    RunResult run = RunTierlogIn(dir.path(), {});
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_NE(run.err.find("the error log TIERLOG.ERR could not be written"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("; could not write TIERLOG.ERR\n"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::is_directory(dir.File("TIERLOG.ERR")));
  }
}

TEST(FaultInjection, UnprivilegedUserMeetsFileModes) {
  // File modes do not stop root, so these cases need a run as another user. An empty string means
  // such a run is possible; otherwise it holds the reason it is not.
  if (const std::string problem = UnprivilegedRunProblem(); !problem.empty()) {
    TIERLOG_SKIP_WITHOUT(problem);
  }
  struct Case {
    std::string name;
    std::function<void(const ScopedTempDir&)> inject;
    bool history_kept;
    std::string err;  // the line on stderr
  };
  const Case cases[] = {
      {"read-only history file",
       [](const ScopedTempDir& d) { fs::permissions(d.File("HIST.DAT"), fs::perms(0444)); }, true,
       "tierlog: error 75 (path/file access error) writing history file \"HIST.DAT\": the "
       "history must be a file, and it and its directory writable by the user that runs tierlog "
       "(a read-only history is refused before anything is written); nothing written; see "
       "TIERLOG.ERR\n"},
      {"unreadable configuration file",
       [](const ScopedTempDir& d) { fs::permissions(d.File("TIERLOG.CFG"), fs::perms(0)); }, true,
       "tierlog: error 75 (path/file access error) opening configuration file \"TIERLOG.CFG\"; "
       "nothing written; see TIERLOG.ERR\n"},
      {"read-only report file",
       [](const ScopedTempDir& d) {
         // Both history files are opened to every user so that the run gets past the history write
         // and fails at the report. With their usual modes it could stop at the history instead.
         fs::permissions(d.File("HIST.DAT"), fs::perms(0666));
         fs::permissions(d.File("HIST.LDG"), fs::perms(0666));
         fs::permissions(d.File("REPORT.TXT"), fs::perms(0444));
       },
       false,
       "tierlog: error 75 (path/file access error) creating report \"REPORT.TXT\"; history "
       "updated, no report written; see TIERLOG.ERR\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    PrepareEarlierRun(dir);
    if (::testing::Test::HasFatalFailure()) return;
    // The run's user does not own the scratch directory and must be able to create files in it,
    // TIERLOG.ERR among them.
    fs::permissions(dir.path(), fs::perms(0777));
    std::string history = dir.Read("HIST.DAT");
    std::string report = dir.Read("REPORT.TXT");
    c.inject(dir);

    RunResult run = RunTierlogUnprivilegedIn(dir.path(), {});
    EXPECT_EQ(run.exit_status, 2) << run.err;
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(ErrorLogBodies(dir), (Bodies{" 75  Terminal Error "}));
    if (c.history_kept) {
      EXPECT_EQ(dir.Read("HIST.DAT"), history);
    }
    // Compared in every case, since the injections here change only modes and leave the report's
    // bytes in place.
    EXPECT_EQ(dir.Read("REPORT.TXT"), report);
    ExpectNoTemporaryFiles(dir);
  }
}

}  // namespace
}  // namespace tierlog::test
