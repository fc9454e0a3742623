// One open file of the operating system, as the system file system builds its
// files on it: each system has its own implementation (native_file_posix.cc,
// native_file_win32.cc); buffering and the checks all systems share are in
// system_file_system.cc.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace tierlog {

// How a file is opened, and what other programs may do with it meanwhile
// where the system has sharing modes.
enum class NativeOpenMode {
  kReadNormal,  // an existing file, read; others may read it but not write it
  kReadShared,  // an existing file, read; others may go on reading and writing it
  kCreate,      // created, or truncated when it exists; written
  kReadWrite,   // opened for reading and writing, created when it is missing
};

// Every operation raises Error with the system's failure translated to its
// error number.
class NativeFile {
 public:
  // Closes the file when Close() has not been called, ignoring failures.
  virtual ~NativeFile() = default;

  // Reads up to `size` bytes (at least 1) at the file position; 0 at the end.
  virtual size_t Read(char* buffer, size_t size) = 0;
  // Writes all of `bytes` at the file position.
  virtual void Write(std::string_view bytes) = 0;
  // Reads up to `size` bytes from `offset`; fewer at the end of the file.
  // `offset` is not negative and `offset + size` fits in 64 bits.
  virtual size_t ReadAt(int64_t offset, char* buffer, size_t size) = 0;
  // Writes all of `bytes` at `offset`, under the same condition.
  virtual void WriteAt(int64_t offset, std::string_view bytes) = 0;
  virtual int64_t Length() = 0;
  // Cuts or extends the file to `length` (not negative).
  virtual void Truncate(int64_t length) = 0;
  // Closes the file; raises when the system reports a failure. No other
  // operation is called after it.
  virtual void Close() = 0;
};

// Opens `name`, which is not empty and holds no NUL character. Returns nullptr
// when a reading mode fails with error 53 (file not found); every other
// failure raises.
std::unique_ptr<NativeFile> OpenNativeFile(std::string_view name, NativeOpenMode mode);

}  // namespace tierlog
