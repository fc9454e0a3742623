// The scratch directory, on the standard library's file system alone.
#include "support/scoped_temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace tierlog::test {

// Gives a test a directory of its own, removed with the object, and a guard that switches the
// process's current directory and puts it back. A file that cannot be opened reads as empty text,
// so Exists is what tells a missing file from an empty one.
std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

ScopedTempDir::ScopedTempDir() {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate =
        base / ("tierlog-test-" + std::to_string(random() % 1'000'000'000'000u));
    std::error_code error;
    // True only when this call made the directory; a name already taken gives false, and the next
    // random number is tried.
    if (std::filesystem::create_directory(candidate, error)) {
      path_ = candidate.string();
      return;
    }
  }
  std::abort();
}

ScopedCurrentDirectory::ScopedCurrentDirectory(const std::string& path)
    : previous_(std::filesystem::current_path()) {
  // The old directory is already saved by now. If this throws, no destructor runs and the current
  // directory is unchanged.
  std::filesystem::current_path(path);
}

ScopedCurrentDirectory::~ScopedCurrentDirectory() {
  // The error_code overload keeps a failure from throwing out of the destructor, which would end
  // the process.
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

ScopedTempDir::~ScopedTempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ScopedTempDir::File(std::string_view name) const {
  return path_ + "/" + std::string(name);
}

void ScopedTempDir::Write(std::string_view name, std::string_view bytes) const {
  std::filesystem::path file = File(name);
  // Lets a name such as "OUT/REPORT.TXT" work without OUT being made first.
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ScopedTempDir::Read(std::string_view name) const { return ReadFileBytes(File(name)); }

bool ScopedTempDir::Exists(std::string_view name) const {
  return std::filesystem::exists(File(name));
}

}  // namespace tierlog::test
