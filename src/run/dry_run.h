// A dry run: a report run that goes as the real one would, reading every file
// the real run reads and writing none. Its environment wraps the real one:
// the report goes to standard output, the error-log lines to standard error,
// the history is read and never written, and the screen is not shown.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/file_system.h"
#include "platform/environment.h"

namespace tierlog {

// What a dry run's environment does with what the run asks of it:
// - files are read as the real environment reads them; the history (a
//   binary file created for writing) goes nowhere, and no lock is taken;
// - the report (a file created for writing) is held until it is closed, then
//   written to the real standard output: byte for byte, or, when that is a
//   terminal, as text (see ShownAsText()) that ends with a line end;
// - each line appended to a file (the error log) goes to the real standard
//   error as text, its CR LF kept;
// - its own standard output is the run's console, which a dry run does not
//   show: StdoutIsTerminal() is false and what is written there goes nowhere;
// - standard error, the clocks and the current directory are the real ones.
// The report and the history are checked where the real run creates them, by
// the check the real create makes first (FileSystem::CheckForWriting), so
// that a name the real run refuses before it writes (a directory, one in a
// directory that does not exist, one too long, a file that may not be
// written) ends the dry run in the same way. What only a write can find (a
// directory where no new file may be made, a full disk) is never tried.
class DryRunEnvironment : public Environment {
 public:
  // `real` must outlive this environment.
  explicit DryRunEnvironment(Environment* real);
  ~DryRunEnvironment() override;

  FileSystem* Files() override { return files_.get(); }
  bool StdoutIsTerminal() override { return false; }
  bool WriteStdout(std::string_view) override { return true; }
  bool WriteStdoutBytes(std::string_view) override { return true; }
  void WriteStderr(std::string_view bytes) override { real_->WriteStderr(bytes); }
  void WriteStderrBytes(std::string_view bytes) override { real_->WriteStderrBytes(bytes); }
  DateTime LocalNow() override { return real_->LocalNow(); }
  int64_t MonotonicMilliseconds() override { return real_->MonotonicMilliseconds(); }
  std::string LookupDirectory(std::string_view name) override {
    return real_->LookupDirectory(name);
  }
  // The current directory is the real one: changing it writes no file.
  void ChangeDirectory(std::string_view name) override { real_->ChangeDirectory(name); }
  bool IsDirectory(std::string_view name) override { return real_->IsDirectory(name); }
  int ScanThreads() override { return real_->ScanThreads(); }

 private:
  Environment* real_;
  std::unique_ptr<FileSystem> files_;
};

// A report as standard output is given it where that is a terminal: as text
// (ShownAsText), ending with a line end (a report with /F or /G ends without
// one) so that what follows starts on a line of its own.
std::string ReportOnTerminal(std::string_view report);

// `bytes` in a form that a terminal may be given: every byte of each line as
// its code page 437 glyph (byte 0 a blank), so that none acts as a control
// code, and each CR LF that ends a line kept as it is.
std::string ShownAsText(std::string_view bytes);

}  // namespace tierlog
