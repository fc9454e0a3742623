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

void CopySampleBoard(const ScopedTempDir& dir) {
  for (const auto& entry : fs::directory_iterator(fs::path(TIERLOG_SOURCE_DIR) / "examples/bbs")) {
    fs::copy_file(entry.path(), dir.File(entry.path().filename().string()));
  }
}

// The dry run of `args` in `dir`, its output kept outside it; the directory
// must come out of it as it went in.
RunResult DryRun(const ScopedTempDir& dir, std::vector<std::string> args) {
  ScopedTempDir capture;
  Snapshot before = AgedSnapshot(dir);
  args.insert(args.begin(), "--dry-run");
  RunResult run = RunTierlogIn(dir.path(), args, capture.path());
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

TEST(DryRun, SampleBoardPrintsTheReportTheRealRunThenWrites) {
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

TEST(DryRun, OtherEndsEndAsTheRealRunAndTouchNothing) {
  const std::string log = Call("10-15-91 (19:20)", 10, 25);
  struct Case {
    std::string what;
    std::map<std::string, std::string> files;
    int status;
  };
  const std::vector<Case> cases = {
      {"nothing processed", {{"TIERLOG.CFG", "CALLER,1,2\r\nREPORT.TXT\r\n10 Users\r\n*M\r\n"}}, 1},
      {"no minutes, with a history",
       {{"TIERLOG.CFG", "CALLER1\r\nREPORT.TXT\r\n&HIST.DAT\r\n10 Users\r\n*M\r\n"},
        {"CALLER1", CallWithoutMinutes("10-15-91 (19:20)", 10)}},
       1},
      {"configuration not found", {}, 2},
      {"terminal error 5 in the configuration",
       {{"TIERLOG.CFG", "CALLER1\r\nREPORT.TXT\r\n10\r\n*M\r\n"}, {"CALLER1", log}},
       2},
      {"terminal error 11 while the report is written, the old report kept",
       {{"TIERLOG.CFG", "CALLER1\r\nREPORT.TXT\r\n10 Users\r\n"},
        {"CALLER1", log},
        {"REPORT.TXT", "the old report\r\n"}},
       2},
      {"report named after the caller log: error 55",
       {{"TIERLOG.CFG", "CALLER1\r\ncaller1\r\n&HIST.DAT\r\n10 Users\r\n*M\r\n"}, {"CALLER1", log}},
       2},
      {"report in a directory that does not exist: error 76",
       {{"TIERLOG.CFG", "CALLER1\r\nNODIR\\REPORT.TXT\r\n&HIST.DAT\r\n10 Users\r\n*M\r\n"},
        {"CALLER1", log}},
       2},
      {"history in a directory that does not exist: error 76",
       {{"TIERLOG.CFG", "CALLER1\r\nREPORT.TXT\r\n&NODIR\\HIST.DAT\r\n10 Users\r\n*M\r\n"},
        {"CALLER1", log}},
       2},
      {"a configuration warning and a missing log, report written",
       {{"TIERLOG.CFG", "CALLER,1,2\r\nREPORT.TXT\r\n10 Users\r\n*M\r\n20 Late\r\n"},
        {"CALLER1", log},
        {"TIERLOG.ERR", "an older line\r\n"}},
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dry_dir;
    ScopedTempDir real_dir;
    for (const auto& [name, bytes] : c.files) {
      dry_dir.Write(name, bytes);
      real_dir.Write(name, bytes);
    }
    RunResult dry = DryRun(dry_dir, {});

    ScopedTempDir capture;
    std::string old_log = real_dir.Read("TIERLOG.ERR");
    RunResult real = RunTierlogIn(real_dir.path(), {}, capture.path());
    EXPECT_EQ(real.exit_status, c.status);
    EXPECT_EQ(dry.exit_status, real.exit_status);
    // The lines the real run appends to TIERLOG.ERR come first on stderr,
    // CR LF and all, then its end line.
    std::string appended = real_dir.Read("TIERLOG.ERR").substr(old_log.size());
    EXPECT_EQ(Masked(WithDirectoryMasked(dry.err, dry_dir)),
              Masked(WithDirectoryMasked(appended + real.err, real_dir)));
    EXPECT_EQ(dry.out, c.status == 0 || c.status == 3 ? real_dir.Read("REPORT.TXT") : "");
  }
}

}  // namespace
}  // namespace tierlog::test
