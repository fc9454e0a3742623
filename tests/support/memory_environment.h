// An Environment held in memory for running TIERLOG in the test process: its
// files are the system file system over a disk held in memory
// (RecordingNativeFiles: every call recorded, any one made to fail), standard
// output and error are kept as text, and the clock stands where the test sets
// it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.h"
#include "support/recording_native_files.h"

namespace tierlog::test {

class MemoryEnvironment : public Environment {
 public:
  MemoryEnvironment();
  // The same disk, faults, streams and settings, under a file system of its
  // own. Made between runs.
  MemoryEnvironment(const MemoryEnvironment& other);
  MemoryEnvironment& operator=(const MemoryEnvironment&) = delete;
  ~MemoryEnvironment() override;

  // The disk under the files, its record of calls and its faults.
  RecordingNativeFiles native;
  std::string out;            // what was written to standard output
  std::string err;            // what was written to standard error
  bool terminal = false;      // the answer to StdoutIsTerminal()
  bool stdout_fails = false;  // every write to standard output fails
  // WriteStdout and WriteStderr write each line feed as CR LF, as Windows
  // does for a file; the byte writers keep the bytes as they are.
  bool crlf_text = false;
  // The clock: the local time and the monotonic milliseconds it gives. It
  // stands after the calls of the tests' logs (of 1991 to 1999, and of 2000
  // up to October), so that no node's clock looks ahead of it.
  DateTime now{2000, 10, 15, 19, 20, 0};
  int64_t milliseconds = 0;
  // Where relative names are looked for.
  std::string current_directory = "/board";
  // The names that IsDirectory() finds directories. ChangeDirectory() to one
  // of them notes it in `changed_to` and joins it to current_directory (the
  // files stay where they are); to any other name it raises 76.
  std::set<std::string> directories = {".", ".."};
  std::vector<std::string> changed_to;
  int scan_threads = 1;  // the answer to ScanThreads()

  // Puts the file `name`, as a run names it ("NODES\\CALLER2"), on the disk
  // with `bytes`, its directory too.
  void SetFile(std::string_view name, std::string bytes);
  // What the file `name` holds; nullopt when there is none.
  std::optional<std::string> Contents(std::string_view name) const;
  // Every file on the disk by its path ("NODES/CALLER2"), with its bytes.
  std::map<std::string, std::string> AllContents() const { return native.disk.AllContents(); }

  FileSystem* Files() override { return files_.get(); }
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

 private:
  std::unique_ptr<FileSystem> files_;
};

}  // namespace tierlog::test
