// The environment held in memory.
#include "support/memory_environment.h"

#include "common/error.h"

namespace tierlog::test {
namespace {

void AppendText(std::string_view bytes, bool crlf, std::string* stream) {
  for (char c : bytes) {
    if (c == '\n' && crlf) *stream += '\r';
    *stream += c;
  }
}

}  // namespace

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

void MemoryEnvironment::ChangeDirectory(std::string_view name) {
  if (!IsDirectory(name)) Raise(ErrorCode::kPathNotFound);
  changed_to.emplace_back(name);
  current_directory =
      name.starts_with('/') ? std::string(name) : current_directory + "/" + std::string(name);
}

}  // namespace tierlog::test
