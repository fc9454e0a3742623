// An Environment held in memory for running TIERLOG in the test process: its
// files are a MemoryFileSystem (with its faults), standard output and error
// are kept as text, and the clock stands where the test sets it.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.h"
#include "support/memory_file_system.h"

namespace tierlog::test {

class MemoryEnvironment : public Environment {
 public:
  MemoryFileSystem files;
  std::string out;            // what was written to standard output
  std::string err;            // what was written to standard error
  bool terminal = false;      // the answer to StdoutIsTerminal()
  bool stdout_fails = false;  // every write to standard output fails
  // WriteStdout and WriteStderr write each line feed as CR LF, as Windows
  // does for a file; the byte writers keep the bytes as they are.
  bool crlf_text = false;
  // The clock: the local time and the monotonic milliseconds it gives.
  DateTime now{1991, 10, 15, 19, 20, 0};
  int64_t milliseconds = 0;
  // Where relative names are looked for.
  std::string current_directory = "/board";
  // The names that IsDirectory() finds directories. ChangeDirectory() to one
  // of them notes it in `changed_to` and joins it to current_directory (the
  // files stay where they are); to any other name it raises 76.
  std::set<std::string> directories = {".", ".."};
  std::vector<std::string> changed_to;
  int scan_threads = 1;  // the answer to ScanThreads()

  FileSystem* Files() override { return &files; }
  bool StdoutIsTerminal() override { return terminal; }
  bool WriteStdout(std::string_view bytes) override;
  void WriteStderr(std::string_view bytes) override;
  bool WriteStdoutBytes(std::string_view bytes) override;
  void WriteStderrBytes(std::string_view bytes) override { err.append(bytes); }
  DateTime LocalNow() override { return now; }
  int64_t MonotonicMilliseconds() override { return milliseconds; }
  // current_directory joined with the name's directories ("\\" as "/"); an
  // absolute name's own.
  std::string LookupDirectory(std::string_view name) override;
  void ChangeDirectory(std::string_view name) override;
  bool IsDirectory(std::string_view name) override {
    return directories.contains(std::string(name));
  }
  int ScanThreads() override { return scan_threads; }
};

}  // namespace tierlog::test
