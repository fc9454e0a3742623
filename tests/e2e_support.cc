// Running the built program in a scratch directory.
#include "e2e_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace tierlog::testing {
namespace {

// True for "MM-DD-YYYY HH:MM:SS ".
bool IsLogStamp(std::string_view text) {
  // A 9 stands for one digit and any other character for itself. Only the shape is checked, so a
  // month of 99 passes.
  constexpr std::string_view kShape = "99-99-9999 99:99:99 ";
  // Equal lengths are what keep text[i] in range in the loop below.
  if (text.size() != kShape.size()) return false;
  for (size_t i = 0; i < kShape.size(); ++i) {
    bool digit = text[i] >= '0' && text[i] <= '9';
    if (kShape[i] == '9' ? !digit : text[i] != kShape[i]) return false;
  }
  return true;
}

}  // namespace

RunResult RunTierlogIn(const std::string& directory, const std::vector<std::string>& args,
                       const std::string& capture_directory) {
  // Both branches are parameters of the same type, so the reference binds to one of them and not
  // to a temporary.
  const std::string& capture = capture_directory.empty() ? directory : capture_directory;
  // The child opens these paths after its chdir, but the parent reads them from its own working
  // directory. A relative path would therefore name two different places.
  std::string out_path = capture + "/.stdout";
  std::string err_path = capture + "/.stderr";
  pid_t pid = ::fork();
  if (pid == 0) {
    // The child leaves through _exit, so the test runner's exit handlers and buffered output do
    // not run a second time. Status 127 means that the directory or the binary could not be used.
    if (::chdir(directory.c_str()) != 0) ::_exit(127);
    int in = ::open("/dev/null", O_RDONLY);
    int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // The array holds pointers into `binary` and `copies`, so both must live until execv. The
    // copies give it writable strings, as `args` is const, and a null pointer must end the list.
    std::vector<char*> argv;
    std::string binary = TIERLOG_BINARY;
    argv.push_back(binary.data());
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  RunResult result;
  // A run killed by a signal gives 128 plus its number, as in a shell: signal 11 gives 139.
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = ReadFileBytes(out_path);
  result.err = ReadFileBytes(err_path);
  std::filesystem::remove(out_path);
  std::filesystem::remove(err_path);
  return result;
}

std::map<std::string, std::string> DirectoryContents(const std::string& directory) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    // The check follows symbolic links, so a link to a directory is skipped as well.
    if (entry.is_directory()) continue;
    contents[entry.path().filename().string()] = ReadFileBytes(entry.path().string());
  }
  return contents;
}

std::string CallerLogCall(std::string_view stamp, int level, int minutes) {
  return "*****************************************************************\r\n" +
         std::string(stamp) + " Node 1  JOHN DOE  (2400) (N)  SPRINGFIELD\r\n" +
         "      Caller Security: " + std::to_string(level) + "\r\n" +
         "      Minutes Used: " + std::to_string(minutes) + "\r\n";
}

void WriteSampleColourReport(const ScopedTempDir& dir) {
  const std::filesystem::path board = std::filesystem::path(TIERLOG_SOURCE_DIR) / "examples/bbs";
  for (const auto& entry : std::filesystem::directory_iterator(board)) {
    std::filesystem::copy_file(entry.path(), dir.File(entry.path().filename().string()));
  }
  RunResult run = RunTierlogIn(dir.path(), {"/G"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_FALSE(dir.Exists("TIERLOG.ERR")) << dir.Read("TIERLOG.ERR");
  EXPECT_TRUE(dir.Exists("SECURITY.RPT"));
}

std::vector<std::string> ErrorLogBodies(const ScopedTempDir& dir) {
  std::vector<std::string> bodies;
  std::string log = dir.Read("TIERLOG.ERR");
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find("\r\n", start);
    // An unterminated tail is reported once and left out of the result.
    if (end == std::string::npos) {
      ADD_FAILURE() << "error log line without CR LF: " << log.substr(start);
      break;
    }
    std::string line = log.substr(start, end - start);
    EXPECT_TRUE(line.size() >= 20 && IsLogStamp(line.substr(0, 20))) << line;
    // A line too short to hold a stamp is kept whole, since substr(20) would throw.
    bodies.push_back(line.size() >= 20 ? line.substr(20) : line);
    start = end + 2;
  }
  return bodies;
}

}  // namespace tierlog::testing
