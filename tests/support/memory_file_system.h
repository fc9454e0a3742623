// A FileSystem over files held in memory, for tests of everything that reads
// and writes files without touching the disk, and faults to inject into it:
// the Nth open, read, write, sync, replacement, cut or close (of every file,
// or of one name) fails with a chosen error, a short write, or out of memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "common/file_system.h"

namespace tierlog::test {

// The operations a fault can strike.
enum class FileOp {
  kOpen,      // any of the opens
  kRead,      // InputFile::Read, ReadAt of every file
  kWrite,     // OutputFile::Write, AppendFile::Append
  kSync,      // SyncAppendedFiles, for each file appended to
  kReplace,   // OutputFile::Close: the new file put in place of the old one
  kTruncate,  // AppendFile::Truncate
  kClose,     // BinaryFile::Close, AppendFile::Close
};

// One injected failure: the `nth` operation of its kind after the fault was
// injected, counted from 1 over every file or over the file `name` alone,
// raises Error(`error`) instead of
// taking place (std::bad_alloc when `out_of_memory`). A write first puts
// `short_write` of its bytes in, as a device that took part of them; an
// append, which goes in whole or not at all, takes none.
struct Fault {
  FileOp op = FileOp::kWrite;
  int nth = 1;
  std::string name;  // empty: every file
  ErrorCode error = ErrorCode::kDeviceIoError;
  size_t short_write = 0;
  bool out_of_memory = false;
};

class MemoryFileSystem : public FileSystem {
 public:
  MemoryFileSystem();
  ~MemoryFileSystem() override;

  // The files by name, bytes as they stand.
  std::map<std::string, std::string, std::less<>> files;
  int opens = 0;
  int closes = 0;
  // Appended to and not yet synced by SyncAppendedFiles().
  std::set<std::string, std::less<>> unsynced_appends;
  // The lock of LockForReplacing(): while `lock_held_elsewhere`, another run
  // holds it and every Take() fails. Each LockForReplacing() adds its names
  // to `locked_names`, each Take() its wait to `lock_waits`; `locks_held`
  // counts the locks taken and not yet released.
  bool lock_held_elsewhere = false;
  std::vector<std::vector<std::string>> locked_names;
  std::vector<int64_t> lock_waits;
  int locks_held = 0;
  // Names that lead to the file of another name (a link, another case).
  // Otherwise every name is a file of its own, whether it exists or not.
  std::map<std::string, std::string, std::less<>> same_file_as;
  // How many more bytes the files may grow by, all together: writes beyond it
  // fail with error 61 (a full disk).
  size_t room = SIZE_MAX;
  // The most bytes one InputFile::Read hands out, so that a file is read in
  // several pieces.
  size_t read_piece = SIZE_MAX;
  // How many operations `op` were asked for so far (the one a fault struck
  // included): of every file, or of the file `name` alone.
  int Count(FileOp op, std::string_view name = {}) const;
  // Adds a fault, counting its operations from now on; it strikes once.
  void Inject(const Fault& fault);

  // An empty name raises error 52, as on every system; a missing file is not
  // found (nullptr).
  std::unique_ptr<InputFile> OpenForReading(std::string_view name, ReadMode mode) override;
  std::unique_ptr<OutputFile> CreateForWriting(std::string_view name) override;
  std::unique_ptr<OutputFile> CreateBinaryForWriting(std::string_view name) override;
  // What CreateForWriting() does before it creates the file: an empty name
  // raises 52, and a fault on the open strikes here (counted as an open).
  void CheckForWriting(std::string_view name) override;
  // A missing file is not found (nullptr).
  std::unique_ptr<BinaryFile> OpenForBinaryReading(std::string_view name) override;
  // A file the open creates is removed again when nothing goes into it.
  std::unique_ptr<AppendFile> OpenForAppending(std::string_view name) override;
  void SyncAppendedFiles() override;
  std::unique_ptr<OutputLock> LockForReplacing(const std::vector<std::string>& names,
                                               const std::vector<std::string>& kept) override;
  std::optional<FileIdentity> IdentifyFile(std::string_view name) override;

 private:
  class Input;
  class Output;
  template <typename Interface>
  class Stored;
  class Binary;
  class Appending;
  class Lock;

  // Counts `op` on `name` and gives the fault that strikes it, if any. Reads
  // of one file from several threads count under a lock.
  const Fault* Next(FileOp op, std::string_view name);
  int CountLocked(FileOp op, std::string_view name) const;
  // Counts `op` on `name` and raises when a fault strikes it.
  void Check(FileOp op, std::string_view name);
  // What every open does first: an empty name is 52, then the open is counted
  // and may be struck by a fault.
  void CheckOpen(std::string_view name);
  // Takes the growth of a file from `from` to `to` bytes out of the room, or
  // raises 61 and takes nothing.
  void Grow(size_t from, size_t to);
  void Resize(std::string* bytes, size_t length);

  // A lock for counts_ and totals_; a copy of the file system gets one of
  // its own.
  struct CountsLock {
    CountsLock() = default;
    CountsLock(const CountsLock&) {}
    CountsLock& operator=(const CountsLock&) { return *this; }
    std::mutex mutex;
  };
  mutable CountsLock counts_lock_;
  std::map<std::pair<FileOp, std::string>, int> counts_;
  std::map<FileOp, int> totals_;
  // Each fault with the count of its operations when it was injected.
  std::vector<std::pair<Fault, int>> faults_;
};

}  // namespace tierlog::test
