// Helpers of the system file system's tests.
#include "support/system_files.h"

#include <filesystem>

namespace tierlog::test {

std::set<std::string> NamesIn(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::string ReadAll(InputFile& file) {
  std::string text;
  char buffer[7];
  while (size_t got = file.Read(buffer, sizeof buffer)) text.append(buffer, got);
  return text;
}

}  // namespace tierlog::test
