// The operating system's files as the system file system uses them: one open
// file (NativeFile) and the calls on names (NativeFiles), one interface so
// that a test can hand in its own and see every call the program makes of
// the system, in order. Each system has its own implementation
// (native_file_posix.cc, native_file_win32.cc); buffering, the staged
// replacement, whole appends, the run lock and the checks all systems share
// are in system_file_system.cc.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_system.h"

namespace tierlog {

// How an existing file is opened to be read, or a file that cannot be
// replaced (a device, a pipe) opened to be written where it stands, and what
// other programs may do with it meanwhile where the system has sharing modes.
enum class NativeOpenMode {
  kReadNormal,  // an existing file, read; others may read it but not write it
  kReadShared,  // an existing file, read; others may go on reading and writing it
  kCreate,      // created, or truncated when it exists; written where it stands
};

// Every operation raises Error with the system's failure translated to its
// error number.
class NativeFile {
 public:
  // Closes the file when Close() has not been called, ignoring failures.
  virtual ~NativeFile() = default;

  // Reads up to `size` bytes (at least 1) at the file position; 0 at the end.
  virtual size_t Read(char* buffer, size_t size) = 0;
  // Writes all of `bytes` at the file position (at the end for a file opened
  // for appending, whoever else writes it).
  virtual void Write(std::string_view bytes) = 0;
  // Reads up to `size` bytes from `offset`; fewer at the end of the file.
  // `offset` is not negative and `offset + size` fits in 64 bits.
  virtual size_t ReadAt(int64_t offset, char* buffer, size_t size) = 0;
  // Writes all of `bytes` from `offset` on (not negative, `offset` plus
  // their size within 64 bits), also in a file opened for appending, and
  // leaves the file position where it was.
  virtual void WriteAt(int64_t offset, std::string_view bytes) = 0;
  virtual int64_t Length() = 0;
  // Cuts or extends the file to `length` (not negative).
  virtual void Truncate(int64_t length) = 0;
  // Returns once what has been written is on the storage device; a file that
  // cannot be synchronised (a device, a pipe) passes.
  virtual void Sync() = 0;
  // Takes the exclusive lock of this file (a lock file) unless another open
  // of it holds the lock; never waits. True when this open holds the lock
  // now, false while another holds it; raises when the system refuses the
  // lock for another reason (a file system without locks). The lock goes
  // when the file is closed.
  virtual bool TryLock() = 0;
  // Closes the file; raises when the system reports a failure. No other
  // operation is called after it.
  virtual void Close() = 0;
};

// A name as the calls below take it: the system's own path for a file
// (on POSIX the host path a DOS-style name resolves to).
using NativePath = std::string;

// Where the file that is to take the place of a name whole is written.
struct NativeReplacement {
  // The name leads to a device or a pipe, which cannot be replaced: it is
  // opened with kCreate and written where it stands. The fields below are
  // then empty.
  bool in_place = false;
  // The file that is replaced or created: the file a symbolic link names
  // (at the end of a chain of links), not the link, whether or not it
  // exists yet.
  NativePath target;
  // The directory of `target`, where a temporary file beside it goes: empty
  // or ending in a separator, so that a file name can be put after it.
  NativePath directory;
  // `target` exists; the new file is to get its permissions.
  bool replaces = false;
};

// A file opened for appending.
struct NativeAppendFile {
  // Every Write() goes to the end of the file as it is at that moment,
  // whoever else writes it.
  std::unique_ptr<NativeFile> file;
  NativePath path;       // the file opened, for SyncFile()
  NativePath directory;  // its directory, as in NativeReplacement
  bool created = false;  // the open created the file
};

// Which file a name leads to, as the system numbers its files.
struct NativeLocation {
  uint64_t volume = 0;  // device, or volume serial number
  uint64_t file = 0;    // inode, or file index
  // Empty when the name leads to an existing file. For a name not there yet:
  // its last component (that of the file a link names, where it is a link
  // to nothing yet), and `volume` and `file` are those of the directory it
  // would be created in.
  std::string new_name;
};

// A lock file as OpenLockFile() finds it: open, or none that can be made
// there (`file` null, `unusable` empty), or one that is there and cannot be
// used.
struct NativeLockFile {
  std::unique_ptr<NativeFile> file;
  std::optional<UnusableLockFile::Why> unusable;
};

// Names given as `name` are DOS-style, not empty and hold no NUL character;
// every call raises Error with the system's failure translated to its error
// number, except where noted.
class NativeFiles {
 public:
  virtual ~NativeFiles() = default;

  // Opens `name`. Returns nullptr when a reading mode fails with error 53
  // (file not found).
  virtual std::unique_ptr<NativeFile> Open(std::string_view name, NativeOpenMode mode) = 0;

  // Opens `name` for reading and appending, creating it when missing, and
  // waits for an exclusive lock that every open for appending takes, held
  // until the file is closed; others may read and write the file meanwhile.
  virtual NativeAppendFile OpenForAppending(std::string_view name) = 0;

  // Removes the file that `file` (opened for appending, holding its lock)
  // created, and closes it, in the order that keeps an open that waits for
  // the lock from writing to the removed file. Failures are ignored.
  virtual void RemoveCreatedFile(NativeAppendFile file) = 0;

  // How the file `name` can be replaced. Raises as an open for writing would
  // when the name may not be written: a directory, a file that may not be
  // written or that another program holds, a directory that does not exist.
  virtual NativeReplacement PlanReplacement(std::string_view name) = 0;

  // Creates the new file `path` for writing (others may read it), with the
  // permissions of `replacement.target` where `replacement.replaces`, else
  // those a new file gets. Returns nullptr when `path` exists already.
  virtual std::unique_ptr<NativeFile> CreateNew(const NativePath& path,
                                                const NativeReplacement& replacement) = 0;

  // Puts the closed file `from` in the place of `to` (in the same directory)
  // in one step, replacing it.
  virtual void MoveOver(const NativePath& from, const NativePath& to) = 0;

  // Returns once the names made, moved and removed in `directory` (as in
  // NativeReplacement) last across a power loss. Failures are ignored: some
  // file systems cannot sync a directory, and the change has happened either
  // way.
  virtual void SyncDirectory(const NativePath& directory) = 0;

  // Returns once what was written to the closed file `path` is on the
  // storage device, as Sync() does for an open file. A file that is no longer
  // there passes.
  virtual void SyncFile(const NativePath& path) = 0;

  // Removes the file `path`, ignoring failures.
  virtual void Remove(const NativePath& path) = 0;

  // What `name` leads to, the name resolved as the opens resolve it (links
  // followed to their end, whether or not a file is there); nullopt when it
  // leads nowhere a file could be (a directory that does not exist or may
  // not be searched, a name that ends in a separator, a chain of links
  // without end, a device without file numbers). Never raises.
  virtual std::optional<NativeLocation> Locate(std::string_view name) = 0;

  // The names of the regular files in `directory` (as in NativeReplacement;
  // no links, no directories); empty when it cannot be listed. Never raises.
  virtual std::vector<std::string> ListFiles(const NativePath& directory) = 0;

  // Opens the lock file `path` (a regular file, never a link), creating it
  // empty when it is missing and `create`; no file when none is there and
  // none can be made (a directory where no file may be made, a full disk) or
  // is to be made. Never raises.
  virtual NativeLockFile OpenLockFile(const NativePath& path, bool create) = 0;

  // The first symbolic link on the way to `name`, as a write resolves it,
  // that a write does not follow (RefusedLink: in a sticky directory that
  // every user may write, a link of neither the user running nor the
  // directory's owner); nullopt when there is none. PlanReplacement() and
  // OpenForAppending() raise Error(75) for such a link. Never raises.
  virtual std::optional<RefusedLink> FindRefusedLink(std::string_view name) = 0;
};

// The system's own calls.
std::unique_ptr<NativeFiles> NewSystemNativeFiles();

}  // namespace tierlog
