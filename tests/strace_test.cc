// Runs watched by strace: the order of the calls that make the history last,
// and runs killed at a chosen system call (strace's fault injection), after
// which the report and the history are each either as they were or as a
// whole run leaves them, every error-log line is whole, and the inputs are
// untouched.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/caller_log.h"
#include "support/required_tools.h"
#include "support/run_binary.h"

namespace tierlog::test {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kStrace = "/usr/bin/strace";

// True when strace is installed and may trace a program here.
bool CanTrace() {
  if (::access(std::string(kStrace).c_str(), X_OK) != 0) return false;
  std::string probe = std::string(kStrace) + " -o /dev/null true >/dev/null 2>&1";
  return std::system(probe.c_str()) == 0;
}

// A traced run's output goes nowhere, and the leak checker of a sanitizer
// build, which cannot work under a tracer, is off.
CommandOptions TracedRunOptions() {
  const char* options = std::getenv("ASAN_OPTIONS");
  std::string value = options == nullptr ? "" : std::string(options) + ":";
  CommandOptions traced;
  traced.capture = false;
  traced.environment = {{"ASAN_OPTIONS", value + "detect_leaks=0"}};
  return traced;
}

// How a whole run of the board below ends: its report is written without the
// missing second log.
constexpr int kWholeRunStatus = 3;

// Runs the program in `directory` under strace, with SIGKILL delivered at the
// `when`-th call of `syscall`. True when the run was killed.
bool RunKilledAt(const std::string& directory, const std::string& syscall, int when) {
  RunResult run = RunCommandIn(
      directory,
      {std::string(kStrace), "-o", "/dev/null", "-e", "trace=" + syscall, "-e",
       "inject=" + syscall + ":signal=SIGKILL:when=" + std::to_string(when), TIERLOG_BINARY},
      TracedRunOptions());
  EXPECT_NE(run.exit_status, 127) << "strace did not start";
  return run.exit_status != kWholeRunStatus;
}

using Files = std::map<std::string, std::string>;

const std::string kConfig =
    "CALLER,1,2\r\nREPORT.TXT\r\n&HIST.DAT\r\n10 Users\r\n*Members\r\n20 After the last\r\n";

// The files of an earlier run, and a first log that has grown since; the
// second log is missing. A whole run adds a not-found line and a
// configuration line to the error log, rewrites the history and replaces the
// report.
void PrepareBoard(const ScopedTempDir& dir) {
  dir.Write("TIERLOG.CFG", kConfig);
  dir.Write("CALLER1", Call("10-15-91 (19:20)", 10, 25));
  ASSERT_EQ(RunTierlogIn(dir.path(), {}).exit_status, kWholeRunStatus);
  dir.Write("CALLER1", Call("10-15-91 (19:20)", 10, 25) + Call("10-16-91 (08:05)", 10, 5));
  dir.Write("TIERLOG.ERR", "01-01-2026 00:00:00 an earlier line\r\n");
}

TEST(Kill, AtAnyWriteNothingIsLostOrTorn) {
  if (!CanTrace()) TIERLOG_SKIP_WITHOUT("strace is missing or may not trace here");
  ScopedTempDir whole;
  PrepareBoard(whole);
  if (HasFatalFailure()) return;
  const Files before = DirectoryContents(whole.path());
  ASSERT_EQ(RunTierlogIn(whole.path(), {}).exit_status, kWholeRunStatus);
  const Files after = DirectoryContents(whole.path());
  const std::vector<std::string> all_bodies = ErrorLogBodies(whole);
  ASSERT_EQ(all_bodies.size(), 3u);
  ASSERT_NE(after.at("REPORT.TXT"), before.at("REPORT.TXT"));
  ASSERT_NE(after.at("HIST.DAT"), before.at("HIST.DAT"));

  for (std::string syscall : {"write", "pwrite64", "fsync", "fchmod", "rename"}) {
    int kills = 0;
    for (int when = 1; when <= 12; ++when) {
      SCOPED_TRACE(syscall + " #" + std::to_string(when));
      ScopedTempDir dir;
      for (const auto& [name, bytes] : before) dir.Write(name, bytes);
      if (!RunKilledAt(dir.path(), syscall, when)) break;  // the run got past its last one
      ++kills;
      Files now = DirectoryContents(dir.path());
      for (const auto& [name, bytes] : now) {
        SCOPED_TRACE(name);
        if (name == "HIST.DAT" || name == "REPORT.TXT") {
          EXPECT_TRUE(bytes == before.at(name) || bytes == after.at(name));
        } else if (name == "TIERLOG.ERR") {
          // Whole lines, the earlier one first, then those of the run in order.
          std::vector<std::string> bodies = ErrorLogBodies(dir);
          ASSERT_LE(bodies.size(), all_bodies.size());
          EXPECT_EQ(bodies, std::vector<std::string>(
                                all_bodies.begin(),
                                all_bodies.begin() + static_cast<ptrdiff_t>(bodies.size())));
        } else if (!(name.starts_with("TIERLOG-") && name.ends_with(".TMP"))) {
          // A new report not yet in place may stay behind under its temporary
          // name; every other file is an input.
          EXPECT_EQ(bytes, before.at(name));
        }
      }
      EXPECT_EQ(now.count("HIST.DAT"), 1u);
      EXPECT_EQ(now.count("REPORT.TXT"), 1u);
    }
    EXPECT_GT(kills, 0) << syscall << " was never reached: the injection did not work";
  }
}

// The lines of strace's record of a run in `directory` of the calls in
// `syscalls` (a comma-separated list).
std::vector<std::string> TraceRun(const std::string& directory, const std::string& syscalls) {
  const std::string record = directory + "/.trace";
  RunResult run = RunCommandIn(
      directory, {std::string(kStrace), "-o", record, "-e", "trace=" + syscalls, TIERLOG_BINARY},
      TracedRunOptions());
  EXPECT_EQ(run.exit_status, kWholeRunStatus);
  std::ifstream in(record);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  fs::remove(record);
  return lines;
}

TEST(SyncOrder, HistoryIsSyncedBeforeItIsClosedAndTheReportBegun) {
  if (!CanTrace()) TIERLOG_SKIP_WITHOUT("strace is missing or may not trace here");
  ScopedTempDir dir;
  PrepareBoard(dir);
  if (HasFatalFailure()) return;
  std::vector<std::string> lines = TraceRun(dir.path(), "openat,pwrite64,fsync,close,rename");
  // The positioned write of the record, "pwrite64(3, ..., 2090, 0) = 2090".
  size_t write = 0;
  while (write < lines.size() &&
         !(lines[write].starts_with("pwrite64(") && lines[write].ends_with(", 2090, 0) = 2090"))) {
    ++write;
  }
  ASSERT_LT(write, lines.size());
  std::string fd = lines[write].substr(9, lines[write].find(',') - 9);
  size_t sync = write + 1;
  while (sync < lines.size() && !lines[sync].starts_with("fsync(" + fd + ")")) {
    EXPECT_FALSE(lines[sync].starts_with("close(" + fd + ")")) << "closed before it was synced";
    EXPECT_EQ(lines[sync].find("TIERLOG-"), std::string::npos) << "report begun first";
    ++sync;
  }
  ASSERT_LT(sync, lines.size()) << "the history was never synced";
  EXPECT_TRUE(lines[sync].ends_with("= 0")) << lines[sync];
  // And the new report is synced before it takes the report's name.
  size_t rename = sync;
  while (rename < lines.size() && !lines[rename].starts_with("rename(")) ++rename;
  ASSERT_LT(rename, lines.size());
  EXPECT_NE(lines[rename].find("REPORT.TXT\") = 0"), std::string::npos) << lines[rename];
  EXPECT_TRUE(lines[rename - 2].starts_with("fsync(")) << lines[rename - 2];
  EXPECT_TRUE(lines[rename - 1].starts_with("close(")) << lines[rename - 1];
}

}  // namespace
}  // namespace tierlog::test
