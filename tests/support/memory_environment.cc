// The environment held in memory.
#include "support/memory_environment.h"

#include <utility>

#include "common/error.h"
#include "platform/system_file_system.h"

namespace tierlog::test {
namespace {

// The CR goes before every line feed, even one that already follows a CR: "a\r\n" becomes
// "a\r\r\n".
void AppendText(std::string_view bytes, bool crlf, std::string* stream) {
  for (char c : bytes) {
    if (c == '\n' && crlf) *stream += '\r';
    *stream += c;
  }
}

}  // namespace

// files_ keeps working on `native` by pointer, so `native` must stay declared before it, to be
// built first and destroyed last.
MemoryEnvironment::MemoryEnvironment() : files_(NewSystemFileSystem(&native)) {}

// files_ is built over this object's own `native`, so runs on the copy leave the other's disk
// alone. A new field must be added to this list, or the copy starts with its default.
MemoryEnvironment::MemoryEnvironment(const MemoryEnvironment& other)
    : Environment(other),
      native(other.native),
      out(other.out),
      err(other.err),
      terminal(other.terminal),
      stdout_fails(other.stdout_fails),
      crlf_text(other.crlf_text),
      now(other.now),
      milliseconds(other.milliseconds),
      current_directory(other.current_directory),
      directories(other.directories),
      changed_to(other.changed_to),
      scan_threads(other.scan_threads),
      files_(NewSystemFileSystem(&native)) {}

MemoryEnvironment::~MemoryEnvironment() = default;

void MemoryEnvironment::SetFile(std::string_view name, std::string bytes) {
  native.AddFile(std::string(name), std::move(bytes));
}

std::optional<std::string> MemoryEnvironment::Contents(std::string_view name) const {
  return native.disk.Contents(name);
}

bool MemoryEnvironment::WriteStdout(std::string_view bytes) {
  if (stdout_fails) return false;
  AppendText(bytes, crlf_text, &out);
  return true;
}

void MemoryEnvironment::WriteStderr(std::string_view bytes) { AppendText(bytes, crlf_text, &err); }

bool MemoryEnvironment::WriteStdoutBytes(std::string_view bytes) {
  if (stdout_fails) return false;
  out.append(bytes);
  return true;
}

// With "/board" current, "NODES\\CALLER2" gives "/board/NODES", "CALLER2" gives "/board" and
// "/CALLER2" gives "/".
std::string MemoryEnvironment::LookupDirectory(std::string_view name) {
  std::string path(name);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return current_directory;
  if (path.front() == '/') return slash == 0 ? "/" : path.substr(0, slash);
  return current_directory + "/" + path.substr(0, slash);
}

// The check comes before both changes, so a refused name leaves them as they were. Names are
// joined as text: ".." gives "/board/..".
void MemoryEnvironment::ChangeDirectory(std::string_view name) {
  if (!IsDirectory(name)) Raise(ErrorCode::kPathNotFound);
  changed_to.emplace_back(name);
  current_directory =
      name.starts_with('/') ? std::string(name) : current_directory + "/" + std::string(name);
}

}  // namespace tierlog::test
