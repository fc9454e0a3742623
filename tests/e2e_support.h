// Helpers for tests that run the built tierlog binary in a scratch directory.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "scoped_temp_dir.h"

namespace tierlog::testing {

struct RunResult {
  int exit_status = -1;
  std::string out;  // what the program wrote to stdout
  std::string err;  // what it wrote to stderr
};

// Runs the tierlog binary with `args` in `directory`, stdin from /dev/null,
// stdout and stderr captured (so stdout is not a terminal) in files of
// `capture_directory` (`directory` when empty) that are removed afterwards.
RunResult RunTierlogIn(const std::string& directory, const std::vector<std::string>& args,
                       const std::string& capture_directory = "");

// Every entry of `directory` (not its subdirectories) by name, with the
// bytes it holds (through a symbolic link, those of the file it names).
std::map<std::string, std::string> DirectoryContents(const std::string& directory);

// One caller-log call: the separator, a dated line at `stamp` ("10-15-91
// (19:20)"), its security line and its minutes line.
std::string CallerLogCall(std::string_view stamp, int level, int minutes);

// Copies the sample board (examples/bbs) into `dir` and runs the program
// there with /G, so that `dir` holds the board's report with colour codes,
// SECURITY.RPT. Fails the test when the run fails.
void WriteSampleColourReport(const ScopedTempDir& dir);

// The lines of TIERLOG.ERR in `dir`, each without the date, the time and the
// blank after each (the first 20 bytes), and without its CR LF. Fails the
// test when a line does not start with "MM-DD-YYYY HH:MM:SS ".
std::vector<std::string> ErrorLogBodies(const ScopedTempDir& dir);

}  // namespace tierlog::testing
