// A scratch directory for tests that touch real files, on any system.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tierlog::test {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  const std::string& path() const { return path_; }
  // The path of `name` inside the directory.
  std::string File(std::string_view name) const;
  // Writes `bytes` to `name` (relative to the directory), creating directories.
  void Write(std::string_view name, std::string_view bytes) const;
  // The bytes of `name`; empty when it does not exist.
  std::string Read(std::string_view name) const;
  bool Exists(std::string_view name) const;

 private:
  std::string path_;
};

// Makes `path` the process's current directory while the object lives, and
// puts the one before back when it goes.
class ScopedCurrentDirectory {
 public:
  explicit ScopedCurrentDirectory(const std::string& path);
  ~ScopedCurrentDirectory();
  ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
  ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

// The contents of a file; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);

}  // namespace tierlog::test
