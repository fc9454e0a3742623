// Several writers of one TIERLOG.ERR at once: two runs in one directory and a
// foreign program appending beside them. Every line of each must be there,
// whole, once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "support/run_binary.h"

namespace tierlog::test {
namespace {

constexpr int kMissingLogs = 2000;
constexpr int kForeignLines = 2000;

// A child process that waits for one byte on `start` and then runs `body`;
// the child never returns into the test runner.
template <typename Body>
pid_t StartAfterSignal(int start, Body body) {
  pid_t pid = ::fork();
  if (pid == 0) {
    char go;
    if (::read(start, &go, 1) != 1) ::_exit(126);
    try {
      body();
    } catch (...) {
      ::_exit(125);
    }
    ::_exit(0);
  }
  return pid;
}

TEST(ErrorLogSharing, ConcurrentWritersKeepEveryLineWhole) {
  ScopedTempDir dir;
  // 2,000 suffixes of the 62 letters and digits: each run logs 2,000 missing
  // logs and then its abort line.
  const std::string suffixes = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::string log_list = "CALLER";
  std::map<std::string, int> expected;
  for (int i = 0; i < kMissingLogs; ++i) {
    char suffix = suffixes[static_cast<size_t>(i) % suffixes.size()];
    log_list += ',';
    log_list += suffix;
    expected[" 53  File not found: CALLER" + std::string(1, suffix)] += 2;
  }
  expected["Aborting - Caller file(s) not found"] = 2;
  dir.Write("TIERLOG.CFG", log_list + "\r\nREPORT.TXT\r\n10 Users\r\n*Members\r\n");

  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  std::vector<pid_t> children;
  for (int run = 0; run < 2; ++run) {
    children.push_back(StartAfterSignal(start[0], [&] {
      if (::chdir(dir.path().c_str()) != 0) ::_exit(124);
      int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::execl(TIERLOG_BINARY, TIERLOG_BINARY, static_cast<char*>(nullptr));
      ::_exit(127);
    }));
  }
  // A program that appends its own lines as the shell's ">>" does.
  const std::string log_path = dir.File("TIERLOG.ERR");
  children.push_back(StartAfterSignal(start[0], [&] {
    for (int i = 0; i < kForeignLines; ++i) {
      std::string line = "12-24-2026 18:56:17 foreign line " + std::to_string(i) + "\r\n";
      int fd = ::open(log_path.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
      if (fd < 0 || ::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        ::_exit(1);
      }
      ::close(fd);
    }
  }));
  for (int i = 0; i < kForeignLines; ++i) {
    expected["foreign line " + std::to_string(i)] = 1;
  }
  // All three start together.
  ASSERT_EQ(::write(start[1], "ggg", 3), 3);
  // The runs end with status 1 (no caller log processed), the appender with 0.
  for (size_t i = 0; i < children.size(); ++i) {
    int status = 0;
    ASSERT_EQ(::waitpid(children[i], &status, 0), children[i]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == (i < 2 ? 1 : 0)) << status;
  }
  ::close(start[0]);
  ::close(start[1]);

  std::vector<std::string> bodies = ErrorLogBodies(dir);
  EXPECT_EQ(bodies.size(), 2 * (kMissingLogs + 1) + kForeignLines);
  std::map<std::string, int> seen;
  for (const std::string& body : bodies) ++seen[body];
  int reported = 0;
  for (const auto& [body, count] : expected) {
    if (seen[body] != count && ++reported <= 5) {
      ADD_FAILURE() << "\"" << body << "\": " << seen[body] << " times, not " << count;
    }
  }
  EXPECT_EQ(seen.size(), expected.size()) << "lines of other texts, torn lines among them";
}

}  // namespace
}  // namespace tierlog::test
