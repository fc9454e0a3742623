// Running the built program in a scratch directory.
#include "support/run_binary.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tierlog::test {

RunResult RunCommandIn(const std::string& directory, const std::vector<std::string>& command,
                       const CommandOptions& options) {
  const std::string& capture =
      options.capture_directory.empty() ? directory : options.capture_directory;
  std::string out_path = options.capture ? capture + "/.stdout" : "/dev/null";
  std::string err_path = options.capture ? capture + "/.stderr" : "/dev/null";
  std::vector<std::string> words = command;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(directory.c_str()) != 0) ::_exit(127);
    int in = ::open("/dev/null", O_RDONLY);
    int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    for (const auto& [name, value] : options.environment) ::setenv(name.c_str(), value.c_str(), 1);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  RunResult result;
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.peak_rss_kb = usage.ru_maxrss;
  if (options.capture) {
    result.out = ReadFileBytes(out_path);
    result.err = ReadFileBytes(err_path);
    std::filesystem::remove(out_path);
    std::filesystem::remove(err_path);
  }
  return result;
}

RunResult RunTierlogIn(const std::string& directory, const std::vector<std::string>& args,
                       const std::string& capture_directory) {
  std::vector<std::string> command = {TIERLOG_BINARY};
  command.insert(command.end(), args.begin(), args.end());
  CommandOptions options;
  options.capture_directory = capture_directory;
  return RunCommandIn(directory, command, options);
}

namespace {

constexpr std::string_view kSetpriv = "/usr/bin/setpriv";

std::vector<std::string> AsUnprivilegedUser(std::vector<std::string> command) {
  const std::vector<std::string> prefix = {std::string(kSetpriv), "--reuid=65534", "--regid=65534",
                                           "--clear-groups"};
  command.insert(command.begin(), prefix.begin(), prefix.end());
  return command;
}

}  // namespace

bool CanRunUnprivileged() {
  if (::geteuid() != 0 || ::access(std::string(kSetpriv).c_str(), X_OK) != 0) return false;
  CommandOptions quiet;
  quiet.capture = false;
  return RunCommandIn("/", AsUnprivilegedUser({"test", "-x", TIERLOG_BINARY}), quiet).exit_status ==
         0;
}

RunResult RunTierlogUnprivilegedIn(const std::string& directory,
                                   const std::vector<std::string>& args,
                                   const std::string& capture_directory) {
  std::vector<std::string> command = {TIERLOG_BINARY};
  command.insert(command.end(), args.begin(), args.end());
  CommandOptions options;
  options.capture_directory = capture_directory;
  return RunCommandIn(directory, AsUnprivilegedUser(command), options);
}

bool CanTrace() {
  if (::access(std::string(kStrace).c_str(), X_OK) != 0) return false;
  std::string probe = std::string(kStrace) + " -o /dev/null true >/dev/null 2>&1";
  return std::system(probe.c_str()) == 0;
}

CommandOptions TracedRunOptions() {
  const char* options = std::getenv("ASAN_OPTIONS");
  std::string value = options == nullptr ? "" : std::string(options) + ":";
  CommandOptions traced;
  traced.capture = false;
  traced.environment = {{"ASAN_OPTIONS", value + "detect_leaks=0"}};
  return traced;
}

std::map<std::string, std::string> DirectoryContents(const std::string& directory) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (entry.is_directory()) continue;
    contents[entry.path().filename().string()] = ReadFileBytes(entry.path().string());
  }
  return contents;
}

namespace {

std::filesystem::path SampleBoard() {
  return std::filesystem::path(TIERLOG_SOURCE_DIR) / "examples/bbs";
}

}  // namespace

std::string SampleBoardFile(std::string_view name) {
  std::ifstream in(SampleBoard() / std::string(name), std::ios::binary);
  EXPECT_TRUE(in) << name;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void CopySampleBoard(const ScopedTempDir& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(SampleBoard())) {
    std::filesystem::copy_file(entry.path(), dir.File(entry.path().filename().string()));
  }
}

void WriteSampleColourReport(const ScopedTempDir& dir) {
  CopySampleBoard(dir);
  RunResult run = RunTierlogIn(dir.path(), {"/G"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_FALSE(dir.Exists("TIERLOG.ERR")) << dir.Read("TIERLOG.ERR");
  EXPECT_TRUE(dir.Exists("SECURITY.RPT"));
}

std::vector<std::string> ErrorLogBodies(const ScopedTempDir& dir) {
  return ErrorLogBodies(dir.Read("TIERLOG.ERR"));
}

}  // namespace tierlog::test
