// Runs watched by strace: the order of the calls that make the history last,
// and runs killed at a chosen system call (strace's fault injection), after
// which the report and the history are each either as they were or as a
// whole run leaves them, every error-log line is whole, and the inputs are
// untouched.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/caller_log.h"
#include "support/file_sets.h"
#include "support/required_tools.h"
#include "support/run_binary.h"

namespace tierlog::test {
namespace {

namespace fs = std::filesystem;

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

// A ledger without the end rows of runs that counted nothing: no row of
// theirs before them, and their From stamp the same as their To stamp.
std::string WithoutEmptyBlocks(const std::string& ledger) {
  std::string kept;
  bool block_begins = true;  // no row of a day since the last end row
  for (size_t at = 0; at < ledger.size();) {
    const size_t end = std::min(ledger.find("\r\n", at), ledger.size());
    const std::string line = ledger.substr(at, end - at);
    at = end + 2;
    const bool end_row = line.starts_with(",,,,,");
    if (end_row && block_begins) {
      const std::string stamps = line.substr(5);
      const size_t comma = stamps.find(',');
      if (stamps.substr(0, comma) ==
          stamps.substr(comma + 1, stamps.find(',', comma + 1) - comma - 1)) {
        continue;
      }
    }
    block_begins = end_row || kept.empty();
    kept += line + "\r\n";
  }
  return kept;
}

// The masks the kill test compares ledgers with: only an end row's Run at
// field, whatever follows it, and files that differ named without their bytes.
TEST(Kill, ComparesLedgersWithTheirRunTimesMasked) {
  const std::string header =
      "Day,Level,Calls,Minutes,New user aborts,From stamp,To stamp,Run at\r\n";
  EXPECT_EQ(LedgerRunTimesMasked(header + "10-15-91,10,1,25,,,,,\r\n"
                                          ",,,,,0,9110151920,202701031455,\"CALLER1,CALLER2\"\r\n"
                                          ",,,,,9110151920,9110160805,202701031456,CALLER1\r\n"
                                          ",,,,,1,2,3"),
            header +
                "10-15-91,10,1,25,,,,,\r\n"
                ",,,,,0,9110151920,T,\"CALLER1,CALLER2\"\r\n"
                ",,,,,9110151920,9110160805,T,CALLER1\r\n"
                ",,,,,1,2,T");
  const Files expected = {{"HIST.LDG", ",,,,,0,1,202701031455,A\r\n"}, {"CALLER1", "abc"}};
  EXPECT_EQ(
      DifferingFiles({{"HIST.LDG", ",,,,,0,1,202701031456,A\r\n"}, {"CALLER1", "abc"}}, expected),
      "");
  EXPECT_EQ(DifferingFiles({{"HIST.LDG", ",,,,,0,2,202701031455,A\r\n"}, {"X", "12"}}, expected),
            "CALLER1: missing\n"
            "HIST.LDG: 14 bytes, expected 14, first difference at offset 7\n"
            "X: not expected (2 bytes)\n");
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

  for (std::string syscall : {"write", "fsync", "fchmod", "rename", "flock"}) {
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
        } else if (name == "HIST.LDG") {
          // As it was, or with the run's block, which the history may not
          // have reached yet: the next run drops it then.
          EXPECT_TRUE(bytes == before.at(name) ||
                      LedgerRunTimesMasked(bytes) == LedgerRunTimesMasked(after.at(name)));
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
      // The next run removes what the killed one left, and leaves what a
      // whole run leaves.
      ASSERT_EQ(RunTierlogIn(dir.path(), {}).exit_status, kWholeRunStatus);
      for (const auto& [name, bytes] : DirectoryContents(dir.path())) {
        EXPECT_FALSE(name.starts_with("TIERLOG-")) << name;
      }
      EXPECT_EQ(dir.Read("HIST.DAT"), after.at("HIST.DAT"));
      EXPECT_EQ(dir.Read("REPORT.TXT"), after.at("REPORT.TXT"));
      // The ledger too, but for the blocks of runs that came after the
      // killed one's history was in place, which counted nothing.
      EXPECT_EQ(WithoutEmptyBlocks(LedgerRunTimesMasked(dir.Read("HIST.LDG"))),
                LedgerRunTimesMasked(after.at("HIST.LDG")));
    }
    EXPECT_GT(kills, 0) << syscall << " was never reached: the injection did not work";
  }
}

// A run whose first rename (its history's) is held back a second, and a
// second run over grown logs started meanwhile: the second waits for the
// first, so that the history and the report left are those of the second
// run after the first, as if one had followed the other.
TEST(Interleave, TwoRunsAtOnceLeaveTheHistoryAndTheReportOfOneRun) {
  if (!CanTrace()) TIERLOG_SKIP_WITHOUT("strace is missing or may not trace here");
  const std::string more = Call("10-15-91 (19:20)", 10, 25) + Call("10-16-91 (08:05)", 10, 5) +
                           Call("10-17-91 (09:10)", 10, 7);
  ScopedTempDir sequential;
  PrepareBoard(sequential);
  if (HasFatalFailure()) return;
  ASSERT_EQ(RunTierlogIn(sequential.path(), {}).exit_status, kWholeRunStatus);
  sequential.Write("CALLER1", more);
  ASSERT_EQ(RunTierlogIn(sequential.path(), {}).exit_status, kWholeRunStatus);

  ScopedTempDir dir;
  PrepareBoard(dir);
  if (HasFatalFailure()) return;
  RunResult first;
  std::thread held_back([&] {
    first = RunCommandIn(dir.path(),
                         {std::string(kStrace), "-o", "/dev/null", "-e", "trace=rename", "-e",
                          "inject=rename:delay_enter=1000000:when=1", TIERLOG_BINARY},
                         TracedRunOptions());
  });
  // The first run has read the logs and written its history, which waits to
  // be moved into place.
  auto waiting = [&] {
    for (const auto& [name, bytes] : DirectoryContents(dir.path())) {
      if (name.starts_with("TIERLOG-")) return true;
    }
    return false;
  };
  for (int i = 0; i < 500 && !waiting(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(waiting());
  dir.Write("CALLER1", more);
  RunResult second = RunTierlogIn(dir.path(), {});
  held_back.join();
  EXPECT_EQ(first.exit_status, kWholeRunStatus);
  EXPECT_EQ(second.exit_status, kWholeRunStatus) << second.err;
  EXPECT_EQ(dir.Read("HIST.DAT"), sequential.Read("HIST.DAT"));
  EXPECT_EQ(dir.Read("REPORT.TXT"), sequential.Read("REPORT.TXT"));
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

// The index of the first of `lines` from `from` on that begins with `start`
// and holds `part`; lines.size() when there is none.
size_t Find(const std::vector<std::string>& lines, size_t from, std::string_view start,
            std::string_view part = "") {
  while (from < lines.size() &&
         !(lines[from].starts_with(start) && lines[from].find(part) != std::string::npos)) {
    ++from;
  }
  return from;
}

// The number a call returned ("= 4" at the end of its line).
std::string Result(const std::string& line) { return line.substr(line.rfind("= ") + 2); }

// Where the replacement of `name` begins (the open of its temporary file)
// and ends (the sync of its directory) in `lines`, after checking that it
// goes: create, write, sync, close, move over `name`, sync the directory.
std::pair<size_t, size_t> Replacement(const std::vector<std::string>& lines,
                                      std::string_view name) {
  const size_t n = lines.size();
  size_t rename = Find(lines, 0, "rename(", "\"" + std::string(name) + "\") = 0");
  EXPECT_LT(rename, n) << name << " was never moved into place";
  if (rename == n) return {n, n};
  const std::string temporary = lines[rename].substr(7, lines[rename].find(',') - 7);
  size_t open = Find(lines, 0, "openat(", temporary);
  EXPECT_NE(lines[open].find("O_EXCL"), std::string::npos) << lines[open];
  const std::string fd = Result(lines[open]);
  size_t write = Find(lines, open, "write(" + fd + ",");
  size_t sync = Find(lines, write, "fsync(" + fd + ")", "= 0");
  size_t close = Find(lines, sync, "close(" + fd + ")", "= 0");
  EXPECT_LT(write, sync) << name << ": not written before its sync";
  EXPECT_LT(close, rename) << name << ": not synced and closed before it was moved";
  size_t directory = Find(lines, rename, "openat(", "O_DIRECTORY");
  size_t directory_sync =
      directory < n ? Find(lines, directory, "fsync(" + Result(lines[directory]) + ")", "= 0") : n;
  EXPECT_LT(directory_sync, n) << name << ": its directory was never synced";
  return {open, directory_sync};
}

TEST(SyncOrder, HistoryIsReplacedAndSyncedBeforeTheReportIsBegun) {
  if (!CanTrace()) TIERLOG_SKIP_WITHOUT("strace is missing or may not trace here");
  ScopedTempDir dir;
  PrepareBoard(dir);
  if (HasFatalFailure()) return;
  std::vector<std::string> lines = TraceRun(dir.path(), "openat,write,fsync,close,rename");
  const auto [history_begin, history_end] = Replacement(lines, "HIST.DAT");
  const auto [report_begin, report_end] = Replacement(lines, "REPORT.TXT");
  EXPECT_LT(history_end, report_begin);
  EXPECT_LT(report_end, lines.size());
}

}  // namespace
}  // namespace tierlog::test
