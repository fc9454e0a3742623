// Runs on a disk that really fills up: a small tmpfs, mounted in a mount
// namespace of a child process so that it goes away with the child. What the
// disk held afterwards is copied out and compared byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support/caller_log.h"
#include "support/required_tools.h"
#include "support/run_binary.h"

namespace tierlog::test {
namespace {

namespace fs = std::filesystem;

constexpr int kPage = 4096;
constexpr int kSkipped = 77;

// Writes to "filler" in `disk` until the disk refuses another byte.
bool FillDisk(const std::string& disk) {
  int fd = ::open((disk + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  const std::string page(kPage, 'f');
  while (::write(fd, page.data(), page.size()) > 0) {
  }
  while (::write(fd, "f", 1) > 0) {
  }
  bool full = errno == ENOSPC;
  ::close(fd);
  return full;
}

// Runs `scenario` in a child process on a tmpfs of 16 pages mounted at
// `dir`/disk, then copies what the tmpfs holds to `dir`/after. The scenario
// returns 0 when it could set itself up. False (and the test skipped) when
// this machine does not let the test mount a file system.
bool OnSmallDisk(const ScopedTempDir& dir, const std::function<int(const std::string&)>& scenario) {
  const std::string disk = dir.File("disk");
  const std::string after = dir.File("after");
  fs::create_directory(disk);
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0) {
      ::_exit(kSkipped);
    }
    // Nothing may leave the child: an exception would go on to run the other
    // tests here.
    int status = 102;
    try {
      status = scenario(disk);
    } catch (...) {
    }
    std::error_code error;
    fs::copy(disk, after, fs::copy_options::recursive, error);
    ::_exit(error ? 100 : status);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status)) << status;
  if (WIFEXITED(status) && WEXITSTATUS(status) == kSkipped) return false;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the scenario could not set itself up";
  return true;
}

void WriteFile(const std::string& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    ::_exit(101);
  }
  ::close(fd);
}

// An error log of `size` bytes of whole lines.
std::string OldErrorLog(size_t size) {
  const std::string prefix = "01-01-2026 00:00:00  53  File not found: ";
  std::string log;
  while (size - log.size() > 2 * (prefix.size() + 12)) log += prefix + "OLD\r\n";
  log += prefix + std::string(size - log.size() - prefix.size() - 2, 'X') + "\r\n";
  return log;
}

TEST(FullDisk, ErrorLogLineGoesInWholeOrNotAtAll) {
  // The not-found line of the configuration file is 54 bytes long.
  struct Case {
    std::string_view what;
    size_t room;  // free bytes in the error log's last page
    bool fits;
  };
  constexpr Case kCases[] = {
      {"room for the line", 54, true},
      {"room for 10 of its bytes", 10, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    const std::string old_log = OldErrorLog(kPage - c.room);
    std::string err;
    bool mounted = OnSmallDisk(dir, [&](const std::string& disk) {
      WriteFile(disk + "/TIERLOG.ERR", old_log);
      if (!FillDisk(disk)) return 1;
      RunResult run = RunTierlogIn(disk, {}, dir.path());
      WriteFile(dir.File("stderr"), run.err);
      return run.exit_status == 2 ? 0 : 1;  // the configuration file is not found
    });
    if (!mounted) TIERLOG_SKIP_WITHOUT("mounting a tmpfs is not permitted here");
    std::string log = dir.Read("after/TIERLOG.ERR");
    ASSERT_EQ(log.substr(0, old_log.size()), old_log);
    const std::string end_line =
        "tierlog: error 53 (file not found) opening configuration file \"TIERLOG.CFG\" (looked for "
        "in \"" +
        fs::canonical(dir.path()).string() + "/disk\"); nothing written; ";
    if (c.fits) {
      EXPECT_EQ(log.substr(old_log.size() + 20), " 53  File not found: TIERLOG.CFG\r\n");
      EXPECT_EQ(dir.Read("stderr"), end_line + "see TIERLOG.ERR\n");
    } else {
      EXPECT_EQ(log, old_log);
      std::string err_text = dir.Read("stderr");
      // The line that could not be kept goes to stderr instead.
      EXPECT_NE(err_text.find("(error 61 (disk full)); its line was: "), std::string::npos)
          << err_text;
      EXPECT_NE(err_text.find(" 53  File not found: TIERLOG.CFG\n"), std::string::npos) << err_text;
      EXPECT_TRUE(err_text.ends_with(end_line + "could not write TIERLOG.ERR\n")) << err_text;
    }
  }
}

TEST(FullDisk, ErrorLogThatCannotTakeItsFirstLineIsNotLeftEmpty) {
  ScopedTempDir dir;
  bool mounted = OnSmallDisk(dir, [&](const std::string& disk) {
    if (!FillDisk(disk)) return 1;
    RunResult run = RunTierlogIn(disk, {}, dir.path());
    WriteFile(dir.File("stderr"), run.err);
    return run.exit_status == 2 ? 0 : 1;  // the configuration file is not found
  });
  if (!mounted) TIERLOG_SKIP_WITHOUT("mounting a tmpfs is not permitted here");
  EXPECT_FALSE(fs::exists(dir.File("after/TIERLOG.ERR")));
  EXPECT_NE(dir.Read("stderr").find(" 53  File not found: TIERLOG.CFG\n"), std::string::npos)
      << dir.Read("stderr");
}

TEST(FullDisk, ReportThatCannotBeWrittenLeavesTheOldOne) {
  ScopedTempDir dir;
  const std::string config = "CALLER1\r\nREPORT.TXT\r\n&HIST.DAT\r\n10 Users\r\n*Members\r\n";
  // The next run's report has a line per level in two sections: more than the
  // free room and the old report's page together.
  std::string long_config = "CALLER1\r\nREPORT.TXT\r\n&HIST.DAT\r\n";
  for (int level = 10; level < 60; ++level) long_config += std::to_string(level) + " Users\r\n";
  long_config += "*Members\r\n";
  const std::string old_line = "01-01-2026 00:00:00 an earlier line\r\n";
  const std::string grown_log = Call("10-15-91 (19:20)", 10, 25) + Call("10-16-91 (08:05)", 10, 5);
  bool mounted = OnSmallDisk(dir, [&](const std::string& disk) {
    WriteFile(disk + "/TIERLOG.CFG", config);
    WriteFile(disk + "/CALLER1", Call("10-15-91 (19:20)", 10, 25));
    if (RunTierlogIn(disk, {}).exit_status != 0) return 1;
    fs::copy(disk, dir.File("before"), fs::copy_options::recursive);
    // The error log and the grown log fit in the pages they already have.
    WriteFile(disk + "/TIERLOG.ERR", old_line);
    WriteFile(disk + "/CALLER1", grown_log);
    WriteFile(disk + "/TIERLOG.CFG", long_config);
    // One page left free: room for the new history beside the old one, whose
    // page then makes room for less than the new report.
    WriteFile(disk + "/spare", std::string(kPage, 's'));
    if (!FillDisk(disk)) return 1;
    fs::remove(disk + "/spare");
    RunResult run = RunTierlogIn(disk, {}, dir.path());
    WriteFile(dir.File("stderr"), run.err);
    return run.exit_status == 2 ? 0 : 1;
  });
  if (!mounted) TIERLOG_SKIP_WITHOUT("mounting a tmpfs is not permitted here");

  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir.File("after"))) {
    names.insert(entry.path().filename().string());
  }
  EXPECT_EQ(names, (std::set<std::string>{"CALLER1", "HIST.DAT", "HIST.LDG", "REPORT.TXT",
                                          "TIERLOG.CFG", "TIERLOG.ERR", "TIERLOG.LCK", "filler"}));
  EXPECT_FALSE(dir.Read("before/REPORT.TXT").empty());
  EXPECT_EQ(dir.Read("after/REPORT.TXT"), dir.Read("before/REPORT.TXT"));
  std::string log = dir.Read("after/TIERLOG.ERR");
  ASSERT_EQ(log.substr(0, old_line.size()), old_line);
  EXPECT_EQ(log.substr(old_line.size() + 20), " 61  Terminal Error \r\n");
  EXPECT_EQ(
      dir.Read("stderr"),
      "tierlog: error 61 (disk full) writing report \"REPORT.TXT\"; history updated, no report "
      "written; see TIERLOG.ERR\n");
  // The history was replaced before the report.
  std::string history = dir.Read("after/HIST.DAT");
  ASSERT_EQ(history.size(), 2090u);
  EXPECT_EQ(static_cast<unsigned char>(history[42 + 4 * 10]), 2);
  EXPECT_EQ(dir.Read("after/CALLER1"), grown_log);
  EXPECT_EQ(dir.Read("after/TIERLOG.CFG"), long_config);
}

}  // namespace
}  // namespace tierlog::test
