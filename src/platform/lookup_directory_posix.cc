// The directory of a name on POSIX: DOS-style separators, case-insensitive
// components, relative names from the working directory.
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/dos_name.h"
#include "platform/lookup_directory.h"

namespace tierlog {
namespace {

std::string CurrentDirectory() {
  std::string buffer(256, '\0');
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      buffer.resize(buffer.find('\0'));
      return buffer;
    }
    if (errno != ERANGE) return "the current directory";
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

std::string LookupDirectory(std::string_view name) {
  std::string path = ResolveDosName(name);
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return CurrentDirectory();
  if (path.front() == '/') return slash == 0 ? "/" : path.substr(0, slash);
  std::string directory = CurrentDirectory();
  // "./CALLER1" is looked for in the current directory itself.
  std::string_view own = std::string_view(path).substr(0, slash);
  if (own != ".") directory += "/" + std::string(own);
  return directory;
}

const bool kNamesHaveDrives = false;

}  // namespace tierlog
