// End-to-end dry runs of the built program: a dry run leaves its directory
// exactly as it was (every file's bytes and time, the directory's own time, so
// that no file is created, replaced or rewritten with the same bytes), prints
// the report that the real run then writes, and ends as the real run ends.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/caller_log.h"
#include "support/end_lines.h"
#include "support/required_tools.h"
#include "support/run_binary.h"

namespace tierlog::test {
namespace {

namespace fs = std::filesystem;

// What a directory holds: each entry's bytes and modification time, and the
// time of the directory itself, which a file created, renamed or removed in
// it moves.
struct Snapshot {
  std::map<std::string, std::string> bytes;
  std::map<std::string, fs::file_time_type> times;
  fs::file_time_type directory_time;
  bool operator==(const Snapshot&) const = default;
};

Snapshot CurrentSnapshot(const ScopedTempDir& dir) {
  Snapshot snapshot;
  snapshot.bytes = DirectoryContents(dir.path());
  for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
    snapshot.times[entry.path().filename().string()] = fs::last_write_time(entry.path());
  }
  snapshot.directory_time = fs::last_write_time(dir.path());
  return snapshot;
}

// Sets every time in `dir` an hour back, so that any write moves it
// whatever the file system's clock granularity, and takes the snapshot.
Snapshot AgedSnapshot(const ScopedTempDir& dir) {
  const fs::file_time_type past = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
    fs::last_write_time(entry.path(), past);
  }
  fs::last_write_time(dir.path(), past);
  return CurrentSnapshot(dir);
}

// The run of `args` in `dir`, its output kept outside it; as the user 65534
// when `unprivileged`.
RunResult RunIn(const ScopedTempDir& dir, const std::vector<std::string>& args,
                bool unprivileged = false) {
  ScopedTempDir capture;
  return unprivileged ? RunTierlogUnprivilegedIn(dir.path(), args, capture.path())
                      : RunTierlogIn(dir.path(), args, capture.path());
}

// The dry run of `args` in `dir`; the directory must come out of it as it
// went in.
RunResult DryRun(const ScopedTempDir& dir, std::vector<std::string> args,
                 bool unprivileged = false) {
  Snapshot before = AgedSnapshot(dir);
  args.insert(args.begin(), "--dry-run");
  RunResult run = RunIn(dir, args, unprivileged);
  EXPECT_TRUE(CurrentSnapshot(dir) == before) << "the dry run changed " << dir.path();
  EXPECT_EQ(CurrentSnapshot(dir).bytes, before.bytes);
  return run;
}

// Text with the date and time that begin each error-log line masked.
std::string Masked(const std::string& text) {
  constexpr std::string_view kShape = "dd-dd-dddd dd:dd:dd ";
  constexpr std::string_view kMask = "MM-DD-YYYY HH:MM:SS ";
  auto is_stamp = [&](size_t at) {
    if (text.size() - at < kShape.size()) return false;
    for (size_t i = 0; i < kShape.size(); ++i) {
      const char c = text[at + i];
      if (kShape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(c)) : c != kShape[i]) {
        return false;
      }
    }
    return true;
  };
  std::string masked = text;
  for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
    if (is_stamp(at)) masked.replace(at, kMask.size(), kMask);
    if (text.find('\n', at) == std::string::npos) break;
  }
  return masked;
}

// Text with every mention of the directory `dir` (where a file not found
// was looked for) as "DIR".
std::string WithDirectoryMasked(std::string text, const ScopedTempDir& dir) {
  const std::string path = fs::canonical(dir.path()).string();
  for (size_t at = text.find(path); at != std::string::npos; at = text.find(path, at)) {
    text.replace(at, path.size(), "DIR");
  }
  return text;
}

TEST(DryRunEndToEnd, SampleBoardPrintsTheReportTheRealRunThenWrites) {
  ScopedTempDir dir;
  CopySampleBoard(dir);
  // No history yet, then with the one the first real run leaves; plain and
  // with colour codes.
  for (std::vector<std::string> args :
       {std::vector<std::string>{}, {"/G"}, {"/g", "/F"}, {"TIERLOG.CFG", "/S"}}) {
    SCOPED_TRACE(args.empty() ? "no switches" : args[0]);
    RunResult dry = DryRun(dir, args);
    EXPECT_EQ(dry.exit_status, 0);
    EXPECT_EQ(dry.err, "");

    ScopedTempDir capture;
    RunResult real = RunTierlogIn(dir.path(), args, capture.path());
    EXPECT_EQ(real.exit_status, 0);
    EXPECT_EQ(dry.out, dir.Read("SECURITY.RPT"));
    EXPECT_NE(dry.out.find("Lakeside Connection BBS"), std::string::npos);
  }
}

// Every way a run can end, among them each refusal the real run meets before
// it writes anything, met by the dry run at the same point with the same
// number, stderr line and error-log lines.
TEST(DryRunEndToEnd, EachEndEndsAsTheRealRunAndTouchesNothing) {
  const std::string log = Call("10-15-91 (19:20)", 10, 25);
  auto config = [](std::string_view report, std::string_view history) {
    return "CALLER1\r\n" + std::string(report) + "\r\n&" + std::string(history) +
           "\r\n10 Users\r\n*M\r\n";
  };
  const std::string too_long(300, 'N');
  struct Case {
    std::string what;
    std::map<std::string, std::string> files;
    int status;
    std::vector<std::string> directories = {};  // made before the run
    std::vector<std::string> read_only = {};    // files the run's user may not write
  };
  const std::vector<Case> cases = {
      {"nothing processed", {{"TIERLOG.CFG", "CALLER,1,2\r\nREPORT.TXT\r\n10 Users\r\n*M\r\n"}}, 1},
      {"no minutes, with a history",
       {{"TIERLOG.CFG", "CALLER1\r\nREPORT.TXT\r\n&HIST.DAT\r\n10 Users\r\n*M\r\n"},
        {"CALLER1", CallWithoutMinutes("10-15-91 (19:20)", 10)}},
       1},
      {"configuration not found", {}, 2},
      {"a level without a description: error 5",
       {{"TIERLOG.CFG", "CALLER1\r\nREPORT.TXT\r\n10\r\n*M\r\n"}, {"CALLER1", log}},
       2},
      {"division by zero while the report is written, the old report kept: error 11",
       {{"TIERLOG.CFG", "CALLER1\r\nREPORT.TXT\r\n10 Users\r\n"},
        {"CALLER1", log},
        {"REPORT.TXT", "the old report\r\n"}},
       2},
      {"a configuration warning and a missing log, report written",
       {{"TIERLOG.CFG", "CALLER,1,2\r\nREPORT.TXT\r\n10 Users\r\n*M\r\n20 Late\r\n"},
        {"CALLER1", log},
        {"TIERLOG.ERR", "an older line\r\n"}},
       3},
      // The report is refused where it is created, before a byte is written.
      {"report named after a directory: error 75",
       {{"TIERLOG.CFG", "CALLER1\r\nRDIR\r\n10 x\r\n*A\r\n"}, {"CALLER1", log}},
       2,
       {"RDIR"}},
      {"report named after a directory, found before the writing divides by zero: error 75",
       {{"TIERLOG.CFG", "CALLER1\r\nRDIR\r\n10 x\r\n"}, {"CALLER1", log}},
       2,
       {"RDIR"}},
      {"report in a directory that does not exist: error 76",
       {{"TIERLOG.CFG", config("NODIR\\REPORT.TXT", "HIST.DAT")}, {"CALLER1", log}},
       2},
      {"report under a file as if it were a directory: error 76",
       {{"TIERLOG.CFG", config("CALLER1\\REPORT.TXT", "HIST.DAT")}, {"CALLER1", log}},
       2},
      {"report name too long: error 64",
       {{"TIERLOG.CFG", config(too_long, "HIST.DAT")}, {"CALLER1", log}},
       2},
      {"empty report name: error 52",
       {{"TIERLOG.CFG", config("", "HIST.DAT")}, {"CALLER1", log}},
       2},
      {"report that may not be written: error 75",
       {{"TIERLOG.CFG", config("REPORT.TXT", "HIST.DAT")},
        {"CALLER1", log},
        {"REPORT.TXT", "the old report\r\n"}},
       2,
       {},
       {"REPORT.TXT"}},
      {"report named after the caller log: error 55",
       {{"TIERLOG.CFG", config("caller1", "HIST.DAT")}, {"CALLER1", log}},
       2},
      {"report named after the lock file: error 55",
       {{"TIERLOG.CFG", config("tierlog.lck", "HIST.DAT")}, {"CALLER1", log}},
       2},
      // The lock is not taken, but a lock file the real run cannot use is
      // refused the same way.
      {"lock file that is a directory: error 75",
       {{"TIERLOG.CFG", config("REPORT.TXT", "HIST.DAT")}, {"CALLER1", log}},
       2,
       {"TIERLOG.LCK"}},
      // The history is refused where it is opened, before the logs are read.
      {"history named after a directory: error 75",
       {{"TIERLOG.CFG", config("REPORT.TXT", "HDIR")}, {"CALLER1", log}},
       2,
       {"HDIR"}},
      {"history in a directory that does not exist: error 76",
       {{"TIERLOG.CFG", config("REPORT.TXT", "NODIR\\HIST.DAT")}, {"CALLER1", log}},
       2},
      {"history name too long: error 64",
       {{"TIERLOG.CFG", config("REPORT.TXT", too_long)}, {"CALLER1", log}},
       2},
      {"history that may not be written: error 75",
       {{"TIERLOG.CFG", config("REPORT.TXT", "HIST.DAT")},
        {"CALLER1", log},
        {"HIST.DAT", std::string(2090, '\0')}},
       2,
       {},
       {"HIST.DAT"}},
      {"history named after the report: error 55",
       {{"TIERLOG.CFG", config("REPORT.TXT", "report.txt")}, {"CALLER1", log}},
       2},
  };
  const std::string unprivileged_problem = UnprivilegedRunProblem();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool unprivileged = !c.read_only.empty();
    if (unprivileged && !unprivileged_problem.empty()) {
      // Root writes any file: the row needs another user.
      if (ToolsRequired())
        ADD_FAILURE() << unprivileged_problem << " (TIERLOG_REQUIRE_TOOLS is set)";
      continue;
    }
    ScopedTempDir dry_dir;
    ScopedTempDir real_dir;
    for (const ScopedTempDir* dir : {&dry_dir, &real_dir}) {
      for (const auto& [name, bytes] : c.files) dir->Write(name, bytes);
      for (const std::string& name : c.directories) fs::create_directory(dir->File(name));
      for (const std::string& name : c.read_only) fs::permissions(dir->File(name), fs::perms(0444));
      if (unprivileged) fs::permissions(dir->path(), fs::perms(0777));
    }
    RunResult dry = DryRun(dry_dir, {}, unprivileged);

    std::string old_log = real_dir.Read("TIERLOG.ERR");
    RunResult real = RunIn(real_dir, {}, unprivileged);
    EXPECT_EQ(real.exit_status, c.status) << real.err;
    // A row whose name ends in ": error N" meets that error in the real run.
    if (size_t at = c.what.rfind(": error "); at != std::string::npos) {
      EXPECT_NE(real.err.find(c.what.substr(at + 2) + " ("), std::string::npos) << real.err;
    }
    EXPECT_EQ(dry.exit_status, real.exit_status);
    // The lines the real run appends to TIERLOG.ERR come first on stderr,
    // CR LF and all, then its end lines, which say that a dry run wrote
    // nothing.
    std::string appended = real_dir.Read("TIERLOG.ERR").substr(old_log.size());
    EXPECT_EQ(Masked(WithDirectoryMasked(dry.err, dry_dir)),
              Masked(WithDirectoryMasked(appended + AsDryRunLines(real.err), real_dir)));
    EXPECT_EQ(dry.out, c.status == 0 || c.status == 3 ? real_dir.Read("REPORT.TXT") : "");
  }
}

}  // namespace
}  // namespace tierlog::test
