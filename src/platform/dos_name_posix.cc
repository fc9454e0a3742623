// Case-insensitive name resolution over a POSIX directory tree.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "common/ascii_case.h"
#include "platform/dos_name.h"

namespace tierlog {
namespace {

bool EntryExists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The entries of `directory` that match `component` ignoring case, in byte
// order; empty when the directory cannot be listed.
std::vector<std::string> CaseInsensitiveMatches(const std::string& directory,
                                                std::string_view component) {
  std::vector<std::string> matches;
  DIR* listing = ::opendir(directory.empty() ? "." : directory.c_str());
  if (listing == nullptr) return matches;
  while (const dirent* entry = ::readdir(listing)) {
    std::string_view entry_name = entry->d_name;
    if (entry_name == "." || entry_name == "..") continue;
    if (EqualIgnoringAsciiCase(entry_name, component)) matches.emplace_back(entry_name);
  }
  ::closedir(listing);
  std::sort(matches.begin(), matches.end());
  return matches;
}

}  // namespace

std::string ResolveDosName(std::string_view name) {
  std::string given(name);
  std::replace(given.begin(), given.end(), '\\', '/');
  if (given.empty() || EntryExists(given)) return given;

  std::vector<std::string_view> components;
  std::string_view rest = given;
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view component = rest.substr(0, slash);
    if (!component.empty()) components.push_back(component);
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }

  const bool absolute = given.front() == '/';
  const bool trailing_separator = given.back() == '/';
  std::string resolved = absolute ? "/" : "";
  bool searching = true;  // false once a component has no entry to match
  for (size_t i = 0; i < components.size(); ++i) {
    std::string_view component = components[i];
    std::string directory = resolved;
    if (!resolved.empty() && resolved.back() != '/') resolved += '/';
    const size_t component_start = resolved.size();
    resolved += component;
    if (!searching || component == "." || component == "..") continue;
    if (EntryExists(resolved)) continue;
    if (errno != ENOENT) {
      // A path through a file, an unreadable directory, an over-long name:
      // leave the rest as given and let the open report it.
      searching = false;
      continue;
    }
    std::vector<std::string> matches = CaseInsensitiveMatches(directory, component);
    if (matches.empty()) {
      searching = false;
      continue;
    }
    const std::string* chosen = &matches.front();
    if (i + 1 < components.size()) {
      std::string prefix = resolved.substr(0, component_start);
      for (const std::string& match : matches) {
        if (IsDirectory(prefix + match)) {
          chosen = &match;
          break;
        }
      }
    }
    resolved.replace(component_start, component.size(), *chosen);
  }
  if (trailing_separator && !resolved.empty() && resolved.back() != '/') resolved += '/';
  return resolved;
}

}  // namespace tierlog
