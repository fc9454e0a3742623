// Standard output and error on a POSIX system.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/terminal.h"

namespace tierlog {
namespace {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

}  // namespace

bool StdoutIsTerminal() {
  if (::isatty(STDOUT_FILENO) != 1) return false;
  const char* term = std::getenv("TERM");
  return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

// A terminal here takes cursor control or is no terminal for the live screen.
std::unique_ptr<ConsoleWindow> NewStdoutConsoleWindow() { return nullptr; }

bool WriteToStdout(std::string_view bytes) { return WriteAll(STDOUT_FILENO, bytes); }
void WriteToStderr(std::string_view bytes) { WriteAll(STDERR_FILENO, bytes); }
bool WriteBytesToStdout(std::string_view bytes) { return WriteAll(STDOUT_FILENO, bytes); }
void WriteBytesToStderr(std::string_view bytes) { WriteAll(STDERR_FILENO, bytes); }

}  // namespace tierlog
