// One open file of the operating system, and the few calls on names that the
// system file system builds on: each system has its own implementation
// (native_file_posix.cc, native_file_win32.cc); buffering, the staged
// replacement of a report, whole appends and the checks all systems share are
// in system_file_system.cc.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tierlog {

// How a file is opened, and what other programs may do with it meanwhile
// where the system has sharing modes.
enum class NativeOpenMode {
  kReadNormal,  // an existing file, read; others may read it but not write it
  kReadShared,  // an existing file, read; others may go on reading and writing it
  kCreate,      // created, or truncated when it exists; written where it stands
  kReadWrite,   // opened for reading and writing, created when it is missing
  // Opened for reading and appending, created when it is missing: every
  // Write() goes to the end of the file as it is at that moment, whoever else
  // writes it. The open waits for an exclusive lock that every open of this
  // mode takes, held until the file is closed; others may read and write the
  // file meanwhile.
  kAppend,
};

// Every operation raises Error with the system's failure translated to its
// error number.
class NativeFile {
 public:
  // Closes the file when Close() has not been called, ignoring failures.
  virtual ~NativeFile() = default;

  // Reads up to `size` bytes (at least 1) at the file position; 0 at the end.
  virtual size_t Read(char* buffer, size_t size) = 0;
  // Writes all of `bytes` at the file position (at the end with kAppend).
  virtual void Write(std::string_view bytes) = 0;
  // Reads up to `size` bytes from `offset`; fewer at the end of the file.
  // `offset` is not negative and `offset + size` fits in 64 bits.
  virtual size_t ReadAt(int64_t offset, char* buffer, size_t size) = 0;
  // Writes all of `bytes` at `offset`, under the same condition.
  virtual void WriteAt(int64_t offset, std::string_view bytes) = 0;
  virtual int64_t Length() = 0;
  // Cuts or extends the file to `length` (not negative).
  virtual void Truncate(int64_t length) = 0;
  // Returns once what has been written is on the storage device; a file that
  // cannot be synchronised (a device, a pipe) passes.
  virtual void Sync() = 0;
  // Closes the file; raises when the system reports a failure. No other
  // operation is called after it.
  virtual void Close() = 0;
};

// Opens `name`, which is not empty and holds no NUL character. Returns nullptr
// when a reading mode fails with error 53 (file not found); every other
// failure raises.
std::unique_ptr<NativeFile> OpenNativeFile(std::string_view name, NativeOpenMode mode);

// A name as the calls below take it: the system's own path for a file
// (on POSIX the host path a DOS-style name resolves to).
using NativePath = std::string;

// Where the file that is to take the place of a name whole is written.
struct NativeReplacement {
  // The name leads to a device or a pipe, which cannot be replaced: it is
  // opened with kCreate and written where it stands. The fields below are
  // then empty.
  bool in_place = false;
  // The file that is replaced or created: the file a symbolic link names,
  // not the link.
  NativePath target;
  // Where a temporary file beside `target` goes: empty or ending in a
  // separator, so that a file name can be put after it.
  NativePath directory;
  // `target` exists; the new file is to get its permissions.
  bool replaces = false;
};

// How the file `name` (not empty, no NUL) can be replaced. Raises as an open
// for writing would when the name may not be written: a directory, a file
// that may not be written or that another program holds, a directory that
// does not exist.
NativeReplacement PlanReplacement(std::string_view name);

// Creates the new file `path` for writing (others may read it), with the
// permissions of `replacement.target` where `replacement.replaces`, else
// those a new file gets. Returns nullptr when `path` exists already.
std::unique_ptr<NativeFile> CreateNewNativeFile(const NativePath& path,
                                                const NativeReplacement& replacement);

// Puts the closed file `from` in the place of `to` in one step, replacing
// it, and returns once the change lasts across a power loss where the system
// can make it so.
void MoveNativeFileOver(const NativePath& from, const NativePath& to);

// Removes the file `path`, ignoring failures.
void RemoveNativeFile(const NativePath& path);

// Which file a name leads to, as the system numbers its files.
struct NativeLocation {
  uint64_t volume = 0;  // device, or volume serial number
  uint64_t file = 0;    // inode, or file index
  // Empty when the name leads to an existing file. For a name not there yet:
  // its last component as given, and `volume` and `file` are those of the
  // directory it would be created in.
  std::string new_name;
};

// What `name` (not empty, no NUL) leads to, the name resolved as the opens
// resolve it; nullopt when it leads nowhere a file could be (a directory that
// does not exist or may not be searched, a name that ends in a separator, a
// device without file numbers). Never raises.
std::optional<NativeLocation> LocateNativeFile(std::string_view name);

}  // namespace tierlog
