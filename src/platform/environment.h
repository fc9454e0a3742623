// What a run reaches of the world outside it: the files, standard output
// (and whether it is a terminal), standard error, the clock and the current
// directory. The run asks
// only this object; the program's entry point builds the system's one, and
// tests hand in one held in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/console_window.h"
#include "common/file_system.h"
#include "platform/clock.h"

namespace tierlog {

class Environment {
 public:
  virtual ~Environment() = default;

  // The files, by DOS-style names; owned by the environment.
  virtual FileSystem* Files() = 0;
  // True when standard output is a terminal that understands cursor control.
  // The one place a run asks; the answer does not change during the run.
  virtual bool StdoutIsTerminal() = 0;
  // When standard output is a console that takes no cursor-control
  // sequences (StdoutIsTerminal() is false), the window that draws on it
  // through the system's console calls; otherwise null. Owned by the
  // environment; asked once, like StdoutIsTerminal().
  virtual ConsoleWindow* StdoutConsoleWindow() { return nullptr; }
  // Writes all of `bytes` to standard output; false when a write failed.
  virtual bool WriteStdout(std::string_view bytes) = 0;
  // Writes all of `bytes` to standard error; a failure is ignored, as there
  // is nowhere left to report it.
  virtual void WriteStderr(std::string_view bytes) = 0;
  // The same two with the bytes unchanged, whatever the system's line ends
  // (a file's bytes shown in place of the file): where the two above write
  // a line feed as CR LF, these do not.
  virtual bool WriteStdoutBytes(std::string_view bytes) = 0;
  virtual void WriteStderrBytes(std::string_view bytes) = 0;
  // The local date and time, rounded to the nearest second.
  virtual DateTime LocalNow() = 0;
  // Milliseconds from an arbitrary start; never goes back.
  virtual int64_t MonotonicMilliseconds() = 0;
  // The directory in which the files find a file of this name (a relative
  // name from the current directory), as the system names it: what a line
  // about a file not found shows (platform/lookup_directory.h).
  virtual std::string LookupDirectory(std::string_view name) = 0;
  // Makes the directory `name` the current one, from which every relative
  // name is taken from then on (the files, LookupDirectory). Raises Error
  // as ChangeCurrentDirectory (platform/current_directory.h) does: 76 when
  // it does not exist or is no directory.
  virtual void ChangeDirectory(std::string_view name) = 0;
  // Whether `name` leads to a directory, the name resolved as the files
  // resolve it. Never raises.
  virtual bool IsDirectory(std::string_view name) = 0;
  // How many threads a large caller log may be scanned with, at least 1 (1:
  // the scanner of a whole log alone). The system's answer is taken once.
  virtual int ScanThreads() = 0;
};

// The operating system's environment: its files (see system_file_system.h),
// the process's stdout and stderr (terminal.h), the system clock (clock.h)
// and the threads of scan_threads.h.
std::unique_ptr<Environment> NewSystemEnvironment();

}  // namespace tierlog
