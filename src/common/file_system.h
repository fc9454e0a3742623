// The file operations the run needs, behind one interface so that every phase
// can be tested without touching the disk. The platform layer implements it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_stream.h"

namespace tierlog {

// How a text file is opened for reading: kShared lets other programs go on
// reading and writing a file while it is read (a caller log held open by a
// running node).
enum class ReadMode { kNormal, kShared };

// A text file open for reading: read in sequence from its start, or at
// offsets, which leave the position of Read() where it was on some systems
// and not on others (a caller of ReadAt() reads through ReadAt() alone).
// Reads at offsets may come from several threads at once.
class InputFile : public ByteSource {
 public:
  // The file's length now; a file that others write may grow after.
  virtual int64_t Length() = 0;
  // Reads up to `size` bytes from `offset`; fewer at the end of the file.
  virtual size_t ReadAt(int64_t offset, char* buffer, size_t size) = 0;
};

// A file written from its start in sequence, which takes the place of the
// file of its name whole or not at all. Writes may be buffered. Close()
// commits: it writes what is left, makes it last on the disk, only then
// puts the new file in place of the old one, and returns once that change
// lasts too; it raises Error when any of that fails. Until a successful Close(), the old file (or
// its absence) stays as it was; destroying the file without one abandons what was written.
class OutputFile : public ByteSink {
 public:
  virtual void Close() = 0;
};

// A file read at offsets (the history file).
class BinaryFile {
 public:
  virtual ~BinaryFile() = default;
  virtual int64_t Length() = 0;
  // Reads up to `size` bytes from `offset`; fewer at the end of the file.
  virtual size_t ReadAt(int64_t offset, char* buffer, size_t size) = 0;
  virtual void Close() = 0;
};

// A file that only grows at its end (the error log), held under an exclusive
// lock from the open until it is closed or destroyed, so that writers that
// lock it too take turns; other programs that append to it are never written
// over.
class AppendFile {
 public:
  virtual ~AppendFile() = default;
  virtual int64_t Length() = 0;
  // Reads up to `size` bytes from `offset`; fewer at the end of the file.
  virtual size_t ReadAt(int64_t offset, char* buffer, size_t size) = 0;
  // Cuts the file to `length` bytes.
  virtual void Truncate(int64_t length) = 0;
  // Writes all of `bytes` at the end of the file, or none of them: when the
  // write fails part of the way (a full disk), the file is cut back to its
  // length before it, and the write raises.
  virtual void Append(std::string_view bytes) = 0;
  // Takes back what appends put in after the file's first `length` bytes,
  // when not all of the appends that belong together could be made (a
  // block written in pieces): the file is cut back to `length`, and where
  // the open made it and it is then empty, it is removed again, as after
  // its first Append() failed. Never raises: the failure to report is the
  // one that stopped the appends.
  virtual void CutBack(int64_t length) noexcept = 0;
  // Writes `bytes` over the file's bytes from `offset` on, where they end
  // within the file: the one change made to bytes already in it (the
  // end-of-file marks dropped from the error log's last bytes).
  virtual void WriteAt(int64_t offset, std::string_view bytes) = 0;
  // Returns once what has been written to the file is on the storage device,
  // and, where the open made the file, its name in its directory: where a
  // change must last before the next one is made.
  virtual void Sync() = 0;
  virtual void Close() = 0;
};

// A lock file that is there and cannot be used, so that its lock can be
// neither taken nor passed over.
struct UnusableLockFile {
  enum Why {
    kLink,        // a symbolic link: a lock file is never followed
    kNotAFile,    // a directory, a device or a pipe
    kCannotOpen,  // a file this user may not open
    kCannotLock,  // the system refuses to lock it
  };
  std::string path;  // as the system names it
  Why why = kCannotOpen;
};

// The lock of the files a run replaces, taken by the run from before it reads
// the history until its report is in place; released when destroyed. It is
// advisory: it keeps out only other runs of this program. Where it is taken
// for the first time, the temporary files that earlier runs left beside
// those files (a run ended between making one and moving it into place) are
// removed, except the files the run reads and writes.
class OutputLock {
 public:
  virtual ~OutputLock() = default;
  // Takes the lock, waiting up to `wait_milliseconds` (0: not at all) while
  // another run holds it; false when it is still held elsewhere then. May be
  // called again after false. Raises Error(75) when a lock file is there
  // that cannot be used (Unusable() says which).
  virtual bool Take(int64_t wait_milliseconds) = 0;
  // The lock file that made Take() raise; nullopt before that.
  virtual std::optional<UnusableLockFile> Unusable() const = 0;
};

// A symbolic link that a run does not follow to write. In a directory that
// every user may write and that is sticky (where only the owner of an entry
// may remove or rename it, as in /tmp), anyone may have put a link there to
// make the run write over a file the link names: such a link is followed only
// when it belongs to the user running or to the directory's owner.
struct RefusedLink {
  std::string link;        // the link, as the system names it
  std::string directory;   // the directory it is in
  uint64_t owner = 0;      // its owner's user number
  std::string owner_name;  // the owner's user name; empty where the system has none
};

// Which file a name leads to, for telling whether two names are one file. For
// an existing file: the system's numbers for it (device and inode, or volume
// serial number and file index). For a name not there yet: those of the
// directory it would be created in, and its last component with the ASCII
// letters in upper case (a name is looked up without regard to case, so
// "report.txt" would become the file that "REPORT.TXT" creates).
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t file = 0;
  std::string new_name;  // empty for an existing file
  bool operator==(const FileIdentity&) const = default;
};

// Names may use "\" as well as "/" between directories. Every operation raises
// Error with the system's error number when it fails, except where noted.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens a text file for reading. Returns nullptr when the open fails with
  // error 53 (file not found); every other failure raises.
  virtual std::unique_ptr<InputFile> OpenForReading(std::string_view name, ReadMode mode) = 0;
  // Creates the file, or replaces it when it exists, keeping the permission
  // bits of the file replaced; a name that is a symbolic link stays a link
  // and the file it names (created when it is not there yet) is replaced. A
  // name that may not be written, or a directory, raises here. A file that
  // cannot be replaced (a device, a pipe) is written in place instead, as far
  // as the writes get.
  virtual std::unique_ptr<OutputFile> CreateForWriting(std::string_view name) = 0;
  // The same for a binary file (the history): only a dry run, which shows
  // what the run writes as text, tells the two apart.
  virtual std::unique_ptr<OutputFile> CreateBinaryForWriting(std::string_view name) = 0;
  // Raises as CreateForWriting(name) raises before it creates anything (an
  // empty or over-long name, a directory, a file that may not be written, a
  // directory that does not exist), the name checked by the same code; creates
  // and changes no file. A dry run's look at a file it will not write. What
  // only the creation itself can meet (a directory where no new file may be
  // made, a full disk) passes, and so does a device or a pipe, unwritten.
  virtual void CheckForWriting(std::string_view name) = 0;
  // Opens an existing file for binary reading only, never creating it.
  // Returns nullptr when the open fails with error 53 (file not found), as
  // OpenForReading; every other failure raises.
  virtual std::unique_ptr<BinaryFile> OpenForBinaryReading(std::string_view name) = 0;
  // Opens for appending, creating the file when it is missing, and waits for
  // the lock of AppendFile. A file that the open created and that is still
  // empty when its first Append() fails is removed again.
  virtual std::unique_ptr<AppendFile> OpenForAppending(std::string_view name) = 0;
  // Returns once everything appended through this file system so far (and
  // the files that its appends created) is on the storage device: the one
  // sync of the error log's lines, at the end of a run.
  virtual void SyncAppendedFiles() = 0;
  // The lock that keeps two runs of this program from replacing the files
  // `names` (the history and the report) at once. Never raises: a name that
  // cannot be replaced (a directory that does not exist or may not be
  // written, a device) needs no lock, is passed over, and fails where it is
  // written. The removal of left temporary files passes over every file that
  // a name of `kept` leads to (the run's configuration, caller logs, history
  // and report), whatever it is named.
  virtual std::unique_ptr<OutputLock> LockForReplacing(const std::vector<std::string>& names,
                                                       const std::vector<std::string>& kept) = 0;
  // The lock file that LockForReplacing() takes for `name`, as the system
  // names it ("HIST/TIERLOG.LCK"); nullopt where `name` needs no lock. Never
  // raises; creates nothing.
  virtual std::optional<std::string> LockFileOf(std::string_view name) = 0;
  // A lock file of LockForReplacing(`names`) that is there and cannot be
  // used, as far as that shows without taking the lock; nullopt when there
  // is none. Never raises; creates nothing: a dry run's look at the lock it
  // does not take.
  virtual std::optional<UnusableLockFile> FindUnusableLockFile(
      const std::vector<std::string>& names) = 0;
  // The first symbolic link on the way to `name` that a write of it (a
  // replacement, an append, a lock file beside it) does not follow
  // (RefusedLink), the write raising Error(75) instead; nullopt when there is
  // none. Reads follow every link. Never raises.
  virtual std::optional<RefusedLink> FindRefusedLink(std::string_view name) = 0;
  // The file that `name` leads to, the name resolved as the opens resolve it:
  // a symbolic link is followed to the end of its chain, whether or not a
  // file is there yet. nullopt when it leads nowhere that a file could be (an
  // empty name, a directory that does not exist, one that may not be
  // searched). Never raises.
  virtual std::optional<FileIdentity> IdentifyFile(std::string_view name) = 0;
};

}  // namespace tierlog
