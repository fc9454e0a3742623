// The native file calls over a disk held in memory: the one disk of the
// tests, under the system file system (support/memory_environment.h). Every
// call is recorded in order, any one can be made to fail, and every change
// to the disk is kept apart from the calls, so that the states a power cut
// could leave can be built from them (support/power_cut.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "platform/native_file.h"

namespace tierlog::test {

// The disk: directories by path ("" is the current directory, "OUT" one below
// it), each naming its files by number, and the files' bytes by number.
struct Disk {
  std::map<std::string, std::map<std::string, int>> directories;
  std::map<int, std::string> files;

  // The bytes of the file `path` ("OUT/REPORT.TXT"); nullopt when it is not
  // there.
  std::optional<std::string> Contents(std::string_view path) const;
  // Every file by its path, with its bytes.
  std::map<std::string, std::string> AllContents() const;
};

// One change to the disk, in the order the calls made them. A change to a
// file's bytes lasts once a later kSyncFile of that file is done; a change
// to a directory's names once a later kSyncDirectory of that directory is.
struct DiskChange {
  enum Kind {
    kWrite,          // `bytes` written into `file` at `offset`
    kTruncate,       // `file` cut or extended to `offset` bytes
    kSyncFile,       // `file` synced
    kLink,           // `name` in `directory` made to name `file`
    kUnlink,         // `name` removed from `directory`
    kRename,         // `name` in `directory` moved over `to`, in one step
    kSyncDirectory,  // `directory` synced
  };
  Kind kind = kWrite;
  int file = 0;
  std::string directory;
  int64_t offset = 0;
  std::string bytes;
  std::string name;
  std::string to;

  bool ChangesAFile() const { return kind == kWrite || kind == kTruncate || kind == kSyncFile; }
};

// Applies `change` to `disk`.
void Apply(const DiskChange& change, Disk* disk);

// One injected failure: the `nth` call (counted from 1) of the verb `call`
// (as the record spells it: "open", "write", "sync", "close", "move", ...,
// and "read" for the reads, which the record leaves out) on the name `name`,
// or on any name when it is empty, raises Error(`error`) instead of taking
// place, or std::bad_alloc when `out_of_memory`; where `persists`, so does
// every such call after it. A name is matched as the record spells it, or as
// the file that a temporary file is to take the place of: "REPORT.TXT"
// matches the writes, the sync and the close of the report's temporary file
// and its move. A failing write first puts in `short_write` of its bytes.
struct NativeFault {
  std::string call;
  int nth = 1;
  std::string name;
  ErrorCode error = ErrorCode::kDeviceIoError;
  size_t short_write = 0;
  bool out_of_memory = false;
  bool persists = false;
};

// Names are taken as the system file system hands them on: "\" and "/" both
// separate directories, a leading ".\" or "./" is dropped, and letters keep
// their case. Two names lead to one file only where AddLink() made them;
// there are no symbolic links and no devices, and every directory named must
// have been added. Reads of one file may come from several threads at once;
// every other call comes from one thread.
class RecordingNativeFiles : public NativeFiles {
 public:
  RecordingNativeFiles();
  // The disk, the record, the settings and the faults as they stand; the
  // files open in `other` stay its own. Made between runs.
  RecordingNativeFiles(const RecordingNativeFiles& other);
  RecordingNativeFiles& operator=(const RecordingNativeFiles&) = delete;
  ~RecordingNativeFiles() override;

  // The disk as it stands, every change applied.
  Disk disk;
  // The calls, one line each: the verb, the name (a temporary file as
  // "TIERLOG-XXXXXX.TMP", the current directory as "."), and for a write or
  // a cut its byte count, such as "write TIERLOG-XXXXXX.TMP 2090" (a write at
  // an offset: "write-at TIERLOG.ERR 510 14"); a call
  // that failed ends in " fails"; "drop" is a file destroyed without
  // Close(). Reads, lengths and look-ups are left out.
  std::vector<std::string> calls;
  // The changes since MarkLasting().
  std::vector<DiskChange> changes;
  // While true, another run holds every lock file's lock. A fault on
  // "open-lock" makes a lock file one that cannot be opened; one on "lock",
  // one that the system refuses to lock.
  bool lock_held_elsewhere = false;
  // The names (as paths of the disk) that lead through a link a write does
  // not follow: FindRefusedLink() gives it, and the plan of a replacement
  // and the open for appending raise 75.
  std::map<std::string, RefusedLink> refused_links;
  // The most bytes one Read() hands out, so that a file read in sequence is
  // read in several pieces (ReadAt() reads what it is asked).
  size_t read_piece = SIZE_MAX;
  // How many more bytes the files on the disk may take, all together: a
  // write or a cut that would grow them further puts in what fits and fails
  // with error 61 (a full disk). A cut gives back what it cuts, and a file
  // whose last name goes (removed, or moved over) gives back its bytes.
  size_t room = SIZE_MAX;

  void AddDirectory(const std::string& path);
  // Adds the file `path` with `bytes` (its directory added too), in place of
  // any file of that name.
  void AddFile(const std::string& path, std::string bytes);
  // Makes `path` a second name of the file that `existing` names (a hard
  // link), its directory added too.
  void AddLink(const std::string& path, const std::string& existing);
  // Takes the disk as it stands now as on the storage device, and forgets
  // the calls and changes so far: a test's setup is done.
  void MarkLasting();
  // The disk as MarkLasting() left it.
  const Disk& lasting() const { return lasting_; }

  void Inject(const NativeFault& fault);
  // How many calls of the verb `call` were made on `name` (matched as a
  // fault matches it), or on any name when it is empty, the reads and the
  // calls that failed included.
  int Count(std::string_view call, std::string_view name = {}) const;

  std::unique_ptr<NativeFile> Open(std::string_view name, NativeOpenMode mode) override;
  NativeAppendFile OpenForAppending(std::string_view name) override;
  void RemoveCreatedFile(NativeAppendFile file) override;
  NativeReplacement PlanReplacement(std::string_view name) override;
  std::unique_ptr<NativeFile> CreateNew(const NativePath& path,
                                        const NativeReplacement& replacement) override;
  void MoveOver(const NativePath& from, const NativePath& to) override;
  void SyncDirectory(const NativePath& directory) override;
  void SyncFile(const NativePath& path) override;
  void Remove(const NativePath& path) override;
  std::optional<NativeLocation> Locate(std::string_view name) override;
  std::vector<std::string> ListFiles(const NativePath& directory) override;
  NativeLockFile OpenLockFile(const NativePath& path, bool create) override;
  std::optional<RefusedLink> FindRefusedLink(std::string_view name) override;

 private:
  class File;

  // Counts the call `verb` on `name` (and on `replaced`, the file a
  // temporary file is to take the place of, where it has one) and gives the
  // fault that strikes it, if any.
  const NativeFault* Strike(std::string_view verb, std::string_view name,
                            std::string_view replaced);
  // Records the call `verb` on `name` (with `detail` after it), then raises
  // when a fault strikes it; returns the fault that strikes a write, which
  // raises once its short part is in.
  const NativeFault* Call(std::string_view verb, std::string_view name, std::string_view detail,
                          std::string_view replaced = {});
  // Records and applies a change.
  void Change(DiskChange change);
  // Makes a new file named `path`.
  int Create(const std::string& path);
  // Removes the name `path`.
  void Unlink(const std::string& path);
  // The file that `path` names now; 0 when none.
  int FileAt(const std::string& path) const;
  // How many bytes of a growth by `wanted` the room takes; the room is
  // taken, and a growth that does not fit marks the last call as failed.
  size_t Grow(size_t wanted);
  // Gives `bytes` back to the room.
  void Give(size_t bytes);
  // Gives back the bytes of `file` when no name leads to it any more.
  void FreeWhenUnnamed(int file);

  // Guards the counts, for the reads of several threads; a copy gets one of
  // its own.
  struct CountsLock {
    CountsLock() = default;
    CountsLock(const CountsLock&) {}
    std::mutex mutex;
  };
  mutable CountsLock counts_lock_;
  std::map<std::pair<std::string, std::string>, int, std::less<>> counts_;
  Disk lasting_;
  int next_file_ = 1;
  std::vector<std::pair<NativeFault, int>> faults_;  // each with its count so far
};

}  // namespace tierlog::test
