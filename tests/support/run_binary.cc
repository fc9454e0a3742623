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

// The child sets up its directory, streams and environment between fork and exec, and the parent
// waits and then reads the capture files. The child opens those files after its chdir while the
// parent reads them from its own directory, so with capture on the directory that holds them must
// be given as an absolute path.
RunResult RunCommandIn(const std::string& directory, const std::vector<std::string>& command,
                       const CommandOptions& options) {
  const std::string& capture =
      options.capture_directory.empty() ? directory : options.capture_directory;
  std::string out_path = options.capture ? capture + "/.stdout" : "/dev/null";
  std::string err_path = options.capture ? capture + "/.stderr" : "/dev/null";
  // execvp takes pointers to writable characters, so the words are copied. The pointers lead into
  // `words`, which must not change once they are taken.
  std::vector<std::string> words = command;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    // A failed chdir or exec reaches the caller as exit status 127, as in a shell. _exit keeps the
    // child from running the test process's exit handlers or flushing its copied stdio buffers.
    if (::chdir(directory.c_str()) != 0) ::_exit(127);
    int in = ::open("/dev/null", O_RDONLY);
    // Opened before exec, so still with the test process's rights: a command that setpriv then
    // runs as user 65534 needs no write access to the capture directory.
    int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // Set in the child only, replacing a variable that exists already; the test process keeps its
    // own environment.
    for (const auto& [name, value] : options.environment) ::setenv(name.c_str(), value.c_str(), 1);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  RunResult result;
  // An exit with 3 gives 3; an end by SIGSEGV (11) gives 128 + 11 = 139.
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.peak_rss_kb = usage.ru_maxrss;
  if (options.capture) {
    result.out = ReadFileBytes(out_path);
    result.err = ReadFileBytes(err_path);
    // Removed so that a later listing of the directory shows only what the command left there.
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

// Puts setpriv in front, so {"prog", "--version"} becomes setpriv, its three options, "prog",
// "--version". setpriv then execs the command in its own process, so the exit status and memory
// figures are the command's.
std::vector<std::string> AsUnprivilegedUser(std::vector<std::string> command) {
  const std::vector<std::string> prefix = {std::string(kSetpriv), "--reuid=65534", "--regid=65534",
                                           "--clear-groups"};
  command.insert(command.begin(), prefix.begin(), prefix.end());
  return command;
}

// A copy of the binary in a directory of its own under the system's
// temporary directory, both open to every user: the build tree may lie in a
// directory that only its owner may enter (a clone in root's home or in
// `mktemp -d`). Made on first use, removed when the test process ends.
class ReachableBinary {
 public:
  ReachableBinary() {
    namespace fs = std::filesystem;
    std::error_code error;
    // mkdtemp replaces the X's in place, so `pattern` holds the real directory name afterwards.
    std::string pattern = (fs::temp_directory_path(error) / "tierlog-binary-XXXXXX").string();
    if (error || ::mkdtemp(pattern.data()) == nullptr) return;
    // Recorded before the copy is tried, so that the destructor removes the directory even when a
    // later step fails.
    directory_ = pattern;
    const fs::path copy = fs::path(directory_) / "tierlog";
    const fs::perms open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec;
    // mkdtemp makes the directory for its owner alone, hence the wider mode. Each step runs only
    // if the one before succeeded, and `path_` is set last: when it is not empty, the copy is
    // complete and its modes are set.
    fs::permissions(directory_, open, error);
    if (!error) fs::copy_file(TIERLOG_BINARY, copy, error);
    if (!error) fs::permissions(copy, open, error);
    if (!error) path_ = copy.string();
  }
  ~ReachableBinary() {
    // The overload with an error code, because a destructor must not throw.
    std::error_code ignored;
    if (!directory_.empty()) std::filesystem::remove_all(directory_, ignored);
  }
  ReachableBinary(const ReachableBinary&) = delete;
  ReachableBinary& operator=(const ReachableBinary&) = delete;

  const std::string& path() const { return path_; }  // empty when no copy could be made

 private:
  std::string directory_;
  std::string path_;
};

}  // namespace

const std::string& UnprivilegedBinary() {
  // Built once, on the first call; a failed copy is remembered too and not tried again.
  static const ReachableBinary binary;
  return binary.path();
}

// The checks go from cheap to costly, and each relies on those before it. The last one really runs
// the copy as user 65534, which also catches causes the earlier checks cannot see, such as a
// parent directory closed to that user.
std::string UnprivilegedRunProblem() {
  if (::geteuid() != 0) return "needs root, to run the program as user 65534 through setpriv";
  if (::access(std::string(kSetpriv).c_str(), X_OK) != 0) {
    return "needs setpriv (" + std::string(kSetpriv) + " is missing)";
  }
  const std::string& binary = UnprivilegedBinary();
  if (binary.empty()) {
    return "could not copy the program to the system's temporary directory for user 65534";
  }
  CommandOptions quiet;
  // Without capture, the probe leaves no files in "/".
  quiet.capture = false;
  if (RunCommandIn("/", AsUnprivilegedUser({binary, "--version"}), quiet).exit_status != 0) {
    return "user 65534 cannot run the copy of the program at " + binary +
           " (the system's temporary directory must be open to every user)";
  }
  return "";
}

bool CanRunUnprivileged() { return UnprivilegedRunProblem().empty(); }

RunResult RunCommandUnprivilegedIn(const std::string& directory,
                                   const std::vector<std::string>& command,
                                   const CommandOptions& options) {
  return RunCommandIn(directory, AsUnprivilegedUser(command), options);
}

// Call it only when UnprivilegedRunProblem() is empty: without a copy, the program's word would be
// an empty string.
RunResult RunTierlogUnprivilegedIn(const std::string& directory,
                                   const std::vector<std::string>& args,
                                   const std::string& capture_directory) {
  std::vector<std::string> command = {UnprivilegedBinary()};
  command.insert(command.end(), args.begin(), args.end());
  CommandOptions options;
  options.capture_directory = capture_directory;
  return RunCommandIn(directory, AsUnprivilegedUser(command), options);
}

bool CanTrace() {
  if (::access(std::string(kStrace).c_str(), X_OK) != 0) return false;
  // An installed strace may still be forbidden to trace, as in some containers, so a trivial
  // command is traced to find out.
  std::string probe = std::string(kStrace) + " -o /dev/null true >/dev/null 2>&1";
  return std::system(probe.c_str()) == 0;
}

CommandOptions TracedRunOptions() {
  const char* options = std::getenv("ASAN_OPTIONS");
  // Options already set are kept and ours comes last, where it overrides an earlier setting:
  // "verbosity=1" becomes "verbosity=1:detect_leaks=0".
  std::string value = options == nullptr ? "" : std::string(options) + ":";
  CommandOptions traced;
  traced.capture = false;
  traced.environment = {{"ASAN_OPTIONS", value + "detect_leaks=0"}};
  return traced;
}

std::map<std::string, std::string> DirectoryContents(const std::string& directory) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    // is_directory() follows links, so a symbolic link to a directory is skipped too.
    if (entry.is_directory()) continue;
    contents[entry.path().filename().string()] = ReadFileBytes(entry.path().string());
  }
  return contents;
}

std::map<std::string, std::string> DirectoryEntries(const std::string& directory) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    // The link test comes first and does not follow the link, so one whose target is missing is
    // still listed with the name it holds.
    entries[entry.path().filename().string()] =
        entry.is_symlink() ? "link to " + std::filesystem::read_symlink(entry.path()).string()
                           : "file " + ReadFileBytes(entry.path().string());
  }
  return entries;
}

namespace {

std::filesystem::path SampleBoard() {
  return std::filesystem::path(TIERLOG_SOURCE_DIR) / "examples/bbs";
}

}  // namespace

std::string SampleBoardFile(std::string_view name) {
  std::ifstream in(SampleBoard() / std::string(name), std::ios::binary);
  // A missing file fails the test without ending it, and the function then returns an empty
  // string.
  EXPECT_TRUE(in) << name;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void CopySampleBoard(const ScopedTempDir& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(SampleBoard())) {
    // copy_file without options throws when the target exists, so `dir` must not yet hold a file
    // of the same name.
    std::filesystem::copy_file(entry.path(), dir.File(entry.path().filename().string()));
  }
}

void WriteSampleColourReport(const ScopedTempDir& dir) {
  CopySampleBoard(dir);
  RunResult run = RunTierlogIn(dir.path(), {"/G"});
  EXPECT_EQ(run.exit_status, 0);
  // The error log's text becomes the failure message, so the test output shows what the program
  // complained about.
  EXPECT_FALSE(dir.Exists("TIERLOG.ERR")) << dir.Read("TIERLOG.ERR");
  EXPECT_TRUE(dir.Exists("SECURITY.RPT"));
}

std::vector<std::string> ErrorLogBodies(const ScopedTempDir& dir) {
  // Read() gives a string, which selects the overload that takes the log's text; a missing log is
  // read as empty text.
  return ErrorLogBodies(dir.Read("TIERLOG.ERR"));
}

}  // namespace tierlog::test
