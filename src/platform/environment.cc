// The system's environment, made of the files, streams and clock that each
// system supplies behind their own headers.
#include "platform/environment.h"

#include <optional>

#include "platform/current_directory.h"
#include "platform/lookup_directory.h"
#include "platform/scan_threads.h"
#include "platform/system_file_system.h"
#include "platform/terminal.h"

namespace tierlog {
namespace {

// Forwards each question of a run to the platform function that answers it, and keeps the answers
// that are to stay the same for the object's lifetime. The file system is made with the object,
// while the terminal answer, the console window and the thread count are fetched on first use.
// Calls that share a method's name are qualified with tierlog::, since the bare name would find
// the method itself and recurse.
class SystemEnvironment : public Environment {
 public:
  FileSystem* Files() override { return files_.get(); }
  bool StdoutIsTerminal() override {
    // Asked of the system once: on Windows the question turns cursor
    // control on.
    if (!terminal_) terminal_ = tierlog::StdoutIsTerminal();
    return *terminal_;
  }
  ConsoleWindow* StdoutConsoleWindow() override {
    // Null is a valid answer here, so a separate flag records that the question was put; testing
    // the pointer would ask again after each null.
    if (!console_window_asked_) {
      console_window_asked_ = true;
      // Goes through the method above, so the terminal question is settled first and a terminal
      // leaves the window null.
      if (!StdoutIsTerminal()) console_window_ = NewStdoutConsoleWindow();
    }
    return console_window_.get();
  }
  bool WriteStdout(std::string_view bytes) override { return WriteToStdout(bytes); }
  void WriteStderr(std::string_view bytes) override { WriteToStderr(bytes); }
  bool WriteStdoutBytes(std::string_view bytes) override { return WriteBytesToStdout(bytes); }
  void WriteStderrBytes(std::string_view bytes) override { WriteBytesToStderr(bytes); }
  DateTime LocalNow() override { return tierlog::LocalNow(); }
  int64_t MonotonicMilliseconds() override { return tierlog::MonotonicMilliseconds(); }
  std::string LookupDirectory(std::string_view name) override {
    return tierlog::LookupDirectory(name);
  }
  void ChangeDirectory(std::string_view name) override { ChangeCurrentDirectory(name); }
  bool IsDirectory(std::string_view name) override { return tierlog::IsDirectory(name); }
  int ScanThreads() override {
    // Empty means not asked yet; later calls return the stored count.
    if (!threads_) threads_ = SystemScanThreads();
    return *threads_;
  }

 private:
  std::unique_ptr<FileSystem> files_ = NewSystemFileSystem();
  std::optional<bool> terminal_;
  bool console_window_asked_ = false;
  std::unique_ptr<ConsoleWindow> console_window_;
  std::optional<int> threads_;
};

}  // namespace

std::unique_ptr<Environment> NewSystemEnvironment() {
  return std::make_unique<SystemEnvironment>();
}

}  // namespace tierlog
