// Running the built tierlog binary, or a command that runs it, in a scratch
// directory (POSIX only), and reading what a run leaves there.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/error_log_lines.h"
#include "support/scoped_temp_dir.h"

namespace tierlog::test {

struct RunResult {
  int exit_status = -1;  // 128 + the signal's number when a signal ended it
  std::string out;       // what the command wrote to stdout
  std::string err;       // what it wrote to stderr
  long peak_rss_kb = 0;  // the peak resident memory of the process
};

struct CommandOptions {
  // Whether stdout and stderr are kept; otherwise they go to /dev/null.
  bool capture = true;
  // Where the files that keep them are written (and removed afterwards):
  // the command's own directory when empty.
  std::string capture_directory;
  // Variables set for the command, each to its value.
  std::vector<std::pair<std::string, std::string>> environment;
};

// Runs `command` (its first word the program, looked up in PATH when it has
// no "/") in `directory`, stdin from /dev/null, stdout and stderr captured
// as `options` say (so stdout is not a terminal).
RunResult RunCommandIn(const std::string& directory, const std::vector<std::string>& command,
                       const CommandOptions& options = {});

// Runs the tierlog binary with `args` in `directory`, stdout and stderr
// captured in files of `capture_directory` (`directory` when empty).
RunResult RunTierlogIn(const std::string& directory, const std::vector<std::string>& args,
                       const std::string& capture_directory = "");

// Why the program cannot run here as the unprivileged user 65534 (as root,
// through setpriv), for the faults that file modes make and that root would
// not see; empty when it can. What that user runs is UnprivilegedBinary().
std::string UnprivilegedRunProblem();
// Whether UnprivilegedRunProblem() is empty.
bool CanRunUnprivileged();

// The path of a copy of the tierlog binary that every user may run, outside
// the build tree (which may lie where only its owner may go); empty when no
// copy could be made. Commands run as another user run this one.
const std::string& UnprivilegedBinary();

// RunTierlogIn() as the unprivileged user 65534; `directory` must let that
// user write where the run writes.
RunResult RunTierlogUnprivilegedIn(const std::string& directory,
                                   const std::vector<std::string>& args,
                                   const std::string& capture_directory = "");

// RunCommandIn() as the unprivileged user 65534.
RunResult RunCommandUnprivilegedIn(const std::string& directory,
                                   const std::vector<std::string>& command,
                                   const CommandOptions& options = {});

// Where the tests that watch or fault a run's system calls find strace.
inline constexpr std::string_view kStrace = "/usr/bin/strace";

// True when strace is installed and may trace a program here.
bool CanTrace();

// Options for a run under strace: its output goes nowhere, and the leak
// checker of a sanitizer build, which cannot work under a tracer, is off.
CommandOptions TracedRunOptions();

// Every entry of `directory` (not its subdirectories) by name, with the
// bytes it holds (through a symbolic link, those of the file it names).
std::map<std::string, std::string> DirectoryContents(const std::string& directory);

// Every entry of `directory` (not its subdirectories) by name: a symbolic
// link as "link to " and the name it holds, any other entry as "file " and
// its bytes.
std::map<std::string, std::string> DirectoryEntries(const std::string& directory);

// The bytes of the sample board's file `name` (examples/bbs: TIERLOG.CFG,
// CALLER1 to CALLER3, README.md).
std::string SampleBoardFile(std::string_view name);

// Copies every file of the sample board (examples/bbs) into `dir`.
void CopySampleBoard(const ScopedTempDir& dir);

// Copies the sample board (examples/bbs) into `dir` and runs the program
// there with /G, so that `dir` holds the board's report with colour codes,
// SECURITY.RPT. Fails the test when the run fails.
void WriteSampleColourReport(const ScopedTempDir& dir);

// The lines of TIERLOG.ERR in `dir`, as ErrorLogBodies of its text gives them.
std::vector<std::string> ErrorLogBodies(const ScopedTempDir& dir);

}  // namespace tierlog::test
