// Files on POSIX: descriptors, with DOS-style names resolved to host paths.
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/error.h"
#include "platform/dos_name.h"
#include "platform/error_map.h"
#include "platform/native_file.h"

namespace tierlog {
namespace {

static_assert(sizeof(off_t) == sizeof(int64_t), "file offsets must be 64-bit");

[[noreturn]] void RaiseErrno(int error_number, FileOperation operation) {
  Raise(ErrorCodeForErrno(error_number, operation));
}

// The directory part of `path` ("." when it has none).
std::string DirectoryOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// True when the directory that `path` lies in does not exist.
bool DirectoryMissing(const std::string& path) {
  struct stat info;
  return ::stat(DirectoryOf(path).c_str(), &info) != 0 || !S_ISDIR(info.st_mode);
}

int OpenRetrying(const std::string& path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// close() is not retried on EINTR: on Linux the descriptor is gone either way.
int CloseDescriptor(int fd) { return ::close(fd); }

// fsync(); returns 0 or the errno.
int SyncDescriptor(int fd) {
  int result;
  do {
    result = ::fsync(fd);
  } while (result != 0 && errno == EINTR);
  return result == 0 ? 0 : errno;
}

// `directory` (as NativeReplacement holds it) as a name to open: "." when
// it is empty.
std::string OpenableDirectory(const std::string& directory) {
  return directory.empty() ? "." : directory;
}

// `directory` of DirectoryOf() as NativeReplacement holds it: ending in "/".
std::string WithSeparator(const std::string& directory) {
  return directory == "/" ? "/" : directory + "/";
}

// The path that `path` leads to once the symbolic links of its last
// component are followed as an open follows them, a chain of links
// included, whether or not a file is at the end: a relative link is taken
// from the directory the link is in. Returns 0, or the errno of a failed
// look (ELOOP for a chain without end).
int FollowLinks(std::string* path) {
  constexpr int kMaxLinks = 40;  // as many as Linux follows
  for (int links = 0;; ++links) {
    struct stat info;
    if (::lstat(path->c_str(), &info) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISLNK(info.st_mode)) return 0;
    if (links == kMaxLinks) return ELOOP;
    std::string target(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
    ssize_t length = ::readlink(path->c_str(), target.data(), target.size());
    if (length < 0) return errno;
    if (static_cast<size_t>(length) >= target.size()) return ENAMETOOLONG;  // changed meanwhile
    target.resize(static_cast<size_t>(length));
    if (target.empty()) return ENOENT;
    const size_t slash = path->find_last_of('/');
    if (target.front() != '/' && slash != std::string::npos) {
      target = path->substr(0, slash + 1) + target;
    }
    *path = target;
  }
}

// The directory above `resolved`, a path without links ("" for the root,
// "." or ".." first for a relative one): taken from the text, as no link can
// lead elsewhere.
std::string ParentOf(const std::string& resolved) {
  if (resolved.empty()) return "";
  if (resolved == "." || resolved == ".." || resolved.ends_with("/..")) return resolved + "/..";
  return resolved.substr(0, resolved.find_last_of('/'));
}

// The user name of `uid`; empty where the system has none.
std::string UserName(uid_t uid) {
  std::vector<char> buffer(16384);
  struct passwd entry;
  struct passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return "";
  }
  return found->pw_name;
}

// The first link on the way to `path` that a write does not follow (see
// RefusedLink), the path resolved component by component and every link
// followed as the system follows it; nullopt when there is none, or when the
// path leads nowhere (the write fails by itself there).
std::optional<RefusedLink> RefusedLinkOn(const std::string& path) {
  constexpr int kMaxLinks = 40;  // as many as Linux follows
  std::deque<std::string> rest;
  auto put_in_front = [&rest](const std::string& text) {
    std::vector<std::string> parts;
    for (size_t start = 0; start <= text.size();) {
      size_t end = std::min(text.find('/', start), text.size());
      if (end > start) parts.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    rest.insert(rest.begin(), parts.begin(), parts.end());
  };
  // The part resolved so far holds no link; a relative path is taken from
  // the current directory, so that the link is named by a path that says
  // where it is.
  std::string resolved = ".";
  if (path.starts_with('/')) {
    resolved = "";
  } else if (char* current = ::getcwd(nullptr, 0); current != nullptr) {
    resolved = current;
    std::free(current);
    if (resolved == "/") resolved = "";
  }
  put_in_front(path);
  for (int links = 0; !rest.empty();) {
    const std::string part = std::move(rest.front());
    rest.pop_front();
    if (part == ".") continue;
    if (part == "..") {
      resolved = ParentOf(resolved);
      continue;
    }
    const std::string next = resolved + "/" + part;
    struct stat link;
    if (::lstat(next.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
      resolved = next;
      continue;
    }
    struct stat directory;
    const std::string within = resolved.empty() ? "/" : resolved;
    if (::stat(within.c_str(), &directory) == 0 && (directory.st_mode & S_ISVTX) != 0 &&
        (directory.st_mode & S_IWOTH) != 0 && link.st_uid != ::geteuid() &&
        link.st_uid != directory.st_uid) {
      return RefusedLink{next, within, static_cast<uint64_t>(link.st_uid), UserName(link.st_uid)};
    }
    if (++links > kMaxLinks) return std::nullopt;
    std::string target(static_cast<size_t>(link.st_size > 0 ? link.st_size : 255) + 1, '\0');
    ssize_t length = ::readlink(next.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<size_t>(length) >= target.size()) return std::nullopt;
    target.resize(static_cast<size_t>(length));
    if (target.starts_with('/')) resolved = "";
    put_in_front(target);
  }
  return std::nullopt;
}

class PosixFile : public NativeFile {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override {
    if (fd_ >= 0) CloseDescriptor(fd_);
  }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  int fd() const { return fd_; }

  size_t Read(char* buffer, size_t size) override {
    for (;;) {
      ssize_t got = ::read(fd_, buffer, size);
      if (got >= 0) return static_cast<size_t>(got);
      if (errno != EINTR) RaiseErrno(errno, FileOperation::kRead);
    }
  }

  void Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      ssize_t written = ::write(fd_, bytes.data(), bytes.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        RaiseErrno(errno, FileOperation::kWrite);
      }
      if (written == 0) RaiseErrno(EIO, FileOperation::kWrite);  // never loop forever
      bytes.remove_prefix(static_cast<size_t>(written));
    }
  }

  size_t ReadAt(int64_t offset, char* buffer, size_t size) override {
    size_t done = 0;
    while (done < size) {
      ssize_t got = ::pread(fd_, buffer + done, size - done,
                            static_cast<off_t>(offset + static_cast<int64_t>(done)));
      if (got < 0) {
        if (errno == EINTR) continue;
        RaiseErrno(errno, FileOperation::kRead);
      }
      if (got == 0) break;
      done += static_cast<size_t>(got);
    }
    return done;
  }

  // pwrite() on a descriptor opened with O_APPEND writes at the end on
  // Linux, whatever the offset: the flag is taken off the open file for the
  // write, which no other process shares.
  void WriteAt(int64_t offset, std::string_view bytes) override {
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0) RaiseErrno(errno, FileOperation::kWrite);
    const bool appending = (flags & O_APPEND) != 0;
    if (appending && ::fcntl(fd_, F_SETFL, flags & ~O_APPEND) != 0) {
      RaiseErrno(errno, FileOperation::kWrite);
    }
    int failure = 0;
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t written = ::pwrite(fd_, bytes.data() + done, bytes.size() - done,
                                 static_cast<off_t>(offset + static_cast<int64_t>(done)));
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        failure = written < 0 ? errno : EIO;  // never loop forever
        break;
      }
      done += static_cast<size_t>(written);
    }
    if (appending && ::fcntl(fd_, F_SETFL, flags) != 0 && failure == 0) failure = errno;
    if (failure != 0) RaiseErrno(failure, FileOperation::kWrite);
  }

  int64_t Length() override {
    struct stat info;
    if (::fstat(fd_, &info) != 0) RaiseErrno(errno, FileOperation::kRead);
    return static_cast<int64_t>(info.st_size);
  }

  void Truncate(int64_t length) override {
    int result;
    do {
      result = ::ftruncate(fd_, static_cast<off_t>(length));
    } while (result != 0 && errno == EINTR);
    if (result != 0) RaiseErrno(errno, FileOperation::kWrite);
  }

  // A device or a pipe cannot be synchronised (EINVAL): it passes.
  void Sync() override {
    int failure = SyncDescriptor(fd_);
    if (failure != 0 && failure != EINVAL) RaiseErrno(failure, FileOperation::kWrite);
  }

  // Another holder of the lock refuses it with EWOULDBLOCK; any other
  // refusal raises.
  bool TryLock() override {
    int result;
    do {
      result = ::flock(fd_, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) return true;
    if (errno == EWOULDBLOCK) return false;
    RaiseErrno(errno, FileOperation::kOpenForWriting);
  }

  void Close() override {
    int fd = fd_;
    fd_ = -1;
    if (CloseDescriptor(fd) != 0) RaiseErrno(errno, FileOperation::kWrite);
  }

 private:
  int fd_;
};

// Opens `path` read-only; nullptr when the outcome is "file not found".
// A directory opens on POSIX, so it is checked for and refused here. The
// open does not block (a named pipe without a writer would otherwise hang the
// run); reads block as usual once it is open.
//
// POSIX has no sharing modes: a file another process holds open for writing
// opens and reads the same way as any other, so the normal and the shared
// open are the same here.
std::unique_ptr<NativeFile> OpenForReading(const std::string& path) {
  int fd = OpenRetrying(path, O_RDONLY | O_NONBLOCK);
  int failure = 0;
  if (fd < 0) {
    failure = errno;
  } else {
    struct stat info;
    int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &info) != 0) {
      failure = errno;
    } else if (S_ISDIR(info.st_mode)) {
      failure = EISDIR;
    } else if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      failure = errno;
    }
    if (failure != 0) CloseDescriptor(fd);
  }
  if (failure == 0) return std::make_unique<PosixFile>(fd);
  ErrorCode code = ErrorCodeForErrno(failure, FileOperation::kOpenForReading,
                                     failure == ENOENT && DirectoryMissing(path));
  if (code == ErrorCode::kFileNotFound) return nullptr;
  Raise(code);
}

std::unique_ptr<NativeFile> OpenForWriting(const std::string& path, int flags) {
  int fd = OpenRetrying(path, flags, 0666);
  if (fd < 0) RaiseErrno(errno, FileOperation::kOpenForWriting);
  return std::make_unique<PosixFile>(fd);
}

// Whether the descriptor `fd` is the file that `path` names now.
bool IsFileAt(int fd, const std::string& path) {
  struct stat open_file;
  struct stat named;
  return ::fstat(fd, &open_file) == 0 && ::stat(path.c_str(), &named) == 0 &&
         open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

class PosixNativeFiles : public NativeFiles {
 public:
  std::unique_ptr<NativeFile> Open(std::string_view name, NativeOpenMode mode) override {
    std::string path = ResolveDosName(name);
    switch (mode) {
      case NativeOpenMode::kReadNormal:
      case NativeOpenMode::kReadShared: return OpenForReading(path);
      case NativeOpenMode::kCreate: return OpenForWriting(path, O_WRONLY | O_CREAT | O_TRUNC);
    }
    Raise(ErrorCode::kBadFileNameOrNumber);
  }

  // The descriptor has O_APPEND, so every write lands at the end of the file
  // as it is at that moment, whoever else appends. The flock() lock goes with
  // the open file and is released when it is closed. A file system that
  // offers no locks still gets whole writes: appending alone never writes
  // over another's. A link is followed first, so that the file created is
  // the one it names, and known to be created by this open (O_EXCL).
  NativeAppendFile OpenForAppending(std::string_view name) override {
    std::string path = ResolveDosName(name);
    if (RefusedLinkOn(path)) Raise(ErrorCode::kPathFileAccessError);
    int followed = FollowLinks(&path);
    if (followed != 0) RaiseErrno(followed, FileOperation::kOpenForWriting);
    for (;;) {
      bool created = false;
      int fd = OpenRetrying(path, O_RDWR | O_APPEND);
      if (fd < 0 && errno == ENOENT) {
        fd = OpenRetrying(path, O_RDWR | O_APPEND | O_CREAT | O_EXCL, 0666);
        if (fd < 0 && errno == EEXIST) continue;  // made by another meanwhile
        created = fd >= 0;
      }
      if (fd < 0) RaiseErrno(errno, FileOperation::kOpenForWriting);
      auto file = std::make_unique<PosixFile>(fd);
      while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
      }
      // A run that made the file and could not write it removes it again
      // under the lock: an open that waited for the lock meanwhile finds
      // its file gone, and starts over.
      if (!IsFileAt(fd, path)) continue;
      return NativeAppendFile{std::move(file), path, WithSeparator(DirectoryOf(path)), created};
    }
  }

  // Removed while the lock is held, then closed: see OpenForAppending.
  void RemoveCreatedFile(NativeAppendFile file) override {
    ::unlink(file.path.c_str());
    file.file.reset();
  }

  NativeReplacement PlanReplacement(std::string_view name) override {
    std::string path = ResolveDosName(name);
    if (RefusedLinkOn(path)) Raise(ErrorCode::kPathFileAccessError);
    int followed = FollowLinks(&path);
    if (followed != 0) RaiseErrno(followed, FileOperation::kOpenForWriting);
    NativeReplacement replacement;
    struct stat info;
    if (::stat(path.c_str(), &info) == 0) {
      if (S_ISDIR(info.st_mode)) RaiseErrno(EISDIR, FileOperation::kOpenForWriting);
      if (!S_ISREG(info.st_mode)) {
        replacement.in_place = true;  // a device or a pipe
        return replacement;
      }
      // A file that may not be written is refused as its open would refuse
      // it, although the directory would let a new file take its place.
      int probe = OpenRetrying(path, O_WRONLY);
      if (probe < 0) RaiseErrno(errno, FileOperation::kOpenForWriting);
      CloseDescriptor(probe);
      replacement.replaces = true;
    } else if (errno != ENOENT) {
      RaiseErrno(errno, FileOperation::kOpenForWriting);
    } else if (DirectoryMissing(path)) {
      // The new file could not be made in a directory that does not exist.
      RaiseErrno(ENOENT, FileOperation::kOpenForWriting);
    }
    // The file a link names, not the link: the link stays.
    replacement.target = path;
    replacement.directory = WithSeparator(DirectoryOf(path));
    return replacement;
  }

  std::unique_ptr<NativeFile> CreateNew(const NativePath& path,
                                        const NativeReplacement& replacement) override {
    struct stat old;
    const bool like_old = replacement.replaces && ::stat(replacement.target.c_str(), &old) == 0;
    // A new file gets the mode any new file gets; a replacement starts
    // private and takes the old file's mode below.
    int fd = OpenRetrying(path, O_WRONLY | O_CREAT | O_EXCL, like_old ? 0600 : 0666);
    if (fd < 0) {
      if (errno == EEXIST) return nullptr;
      RaiseErrno(errno, FileOperation::kOpenForWriting);
    }
    auto file = std::make_unique<PosixFile>(fd);
    if (!like_old) return file;
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
      // Not permitted for an ordinary user: the new file then stays the user's.
      int ignored = ::fchown(fd, old.st_uid, old.st_gid);
      static_cast<void>(ignored);
    }
    if (::fchmod(fd, old.st_mode & 07777) != 0) {
      int failure = errno;
      file.reset();
      ::unlink(path.c_str());
      RaiseErrno(failure, FileOperation::kOpenForWriting);
    }
    return file;
  }

  void MoveOver(const NativePath& from, const NativePath& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) {
      RaiseErrno(errno, FileOperation::kOpenForWriting);
    }
  }

  void SyncDirectory(const NativePath& directory) override {
    int fd = OpenRetrying(OpenableDirectory(directory), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    SyncDescriptor(fd);
    CloseDescriptor(fd);
  }

  void SyncFile(const NativePath& path) override {
    int fd = OpenRetrying(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
      if (errno == ENOENT) return;
      RaiseErrno(errno, FileOperation::kWrite);
    }
    PosixFile file(fd);
    file.Sync();
    file.Close();
  }

  void Remove(const NativePath& path) override { ::unlink(path.c_str()); }

  std::optional<NativeLocation> Locate(std::string_view name) override {
    std::string path = ResolveDosName(name);
    if (FollowLinks(&path) != 0) return std::nullopt;
    struct stat info;
    if (::stat(path.c_str(), &info) == 0) {
      return NativeLocation{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
                            ""};
    }
    if (errno != ENOENT) return std::nullopt;
    size_t slash = path.find_last_of('/');
    std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    if (last.empty()) return std::nullopt;
    if (::stat(DirectoryOf(path).c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      return std::nullopt;
    }
    return NativeLocation{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
                          last};
  }

  std::vector<std::string> ListFiles(const NativePath& directory) override {
    std::vector<std::string> names;
    const std::string opened = OpenableDirectory(directory);
    DIR* listing = ::opendir(opened.c_str());
    if (listing == nullptr) return names;
    while (const dirent* entry = ::readdir(listing)) {
      // The entry's type where the directory says it, so that a large
      // directory costs no look at each of its files.
      bool regular = entry->d_type == DT_REG;
      if (entry->d_type == DT_UNKNOWN) {
        struct stat info;
        const std::string path = directory + entry->d_name;
        regular = ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
      }
      if (regular) names.emplace_back(entry->d_name);
    }
    ::closedir(listing);
    return names;
  }

  // Opened for reading and writing where the file may be written, for
  // reading where it may only be read (made by another user): flock() needs
  // either. A link is never followed, so that no file is made where it
  // points; nor does the open wait for a named pipe's writer.
  NativeLockFile OpenLockFile(const NativePath& path, bool create) override {
    int fd = OpenRetrying(path, O_RDWR | (create ? O_CREAT : 0) | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (fd < 0) fd = OpenRetrying(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    struct stat info;
    if (fd < 0) {
      // Nothing there: no file may be made in this directory.
      if (::lstat(path.c_str(), &info) != 0) return {};
      if (S_ISLNK(info.st_mode)) return {nullptr, UnusableLockFile::kLink};
      return {nullptr,
              S_ISREG(info.st_mode) ? UnusableLockFile::kCannotOpen : UnusableLockFile::kNotAFile};
    }
    auto file = std::make_unique<PosixFile>(fd);
    if (::fstat(fd, &info) != 0) return {nullptr, UnusableLockFile::kCannotOpen};
    if (!S_ISREG(info.st_mode)) return {nullptr, UnusableLockFile::kNotAFile};
    return {std::move(file), std::nullopt};
  }

  std::optional<RefusedLink> FindRefusedLink(std::string_view name) override {
    return RefusedLinkOn(ResolveDosName(name));
  }
};

}  // namespace

std::unique_ptr<NativeFiles> NewSystemNativeFiles() { return std::make_unique<PosixNativeFiles>(); }

}  // namespace tierlog
