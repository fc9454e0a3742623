// Files on POSIX: descriptors, with DOS-style names resolved to host paths.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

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

// Makes a rename in `directory` last across a power loss. Some file systems
// cannot sync a directory; the rename has happened either way.
void SyncDirectory(const std::string& directory) {
  int fd = OpenRetrying(directory, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  SyncDescriptor(fd);
  CloseDescriptor(fd);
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

  void WriteAt(int64_t offset, std::string_view bytes) override {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t written = ::pwrite(fd_, bytes.data() + done, bytes.size() - done,
                                 static_cast<off_t>(offset + static_cast<int64_t>(done)));
      if (written < 0) {
        if (errno == EINTR) continue;
        RaiseErrno(errno, FileOperation::kWrite);
      }
      if (written == 0) RaiseErrno(EIO, FileOperation::kWrite);
      done += static_cast<size_t>(written);
    }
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

// The descriptor has O_APPEND, so every write lands at the end of the file
// as it is at that moment, whoever else appends. The flock() lock goes with
// the open file and is released when it is closed. A file system that offers
// no locks still gets whole writes: appending alone never writes over
// another's.
std::unique_ptr<NativeFile> OpenForAppending(const std::string& path) {
  std::unique_ptr<NativeFile> file = OpenForWriting(path, O_RDWR | O_APPEND | O_CREAT);
  int fd = static_cast<PosixFile&>(*file).fd();
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  return file;
}

}  // namespace

std::unique_ptr<NativeFile> OpenNativeFile(std::string_view name, NativeOpenMode mode) {
  std::string path = ResolveDosName(name);
  switch (mode) {
    case NativeOpenMode::kReadNormal:
    case NativeOpenMode::kReadShared: return OpenForReading(path);
    case NativeOpenMode::kCreate: return OpenForWriting(path, O_WRONLY | O_CREAT | O_TRUNC);
    case NativeOpenMode::kReadWrite: return OpenForWriting(path, O_RDWR | O_CREAT);
    case NativeOpenMode::kAppend: return OpenForAppending(path);
  }
  Raise(ErrorCode::kBadFileNameOrNumber);
}

NativeReplacement PlanReplacement(std::string_view name) {
  const std::string path = ResolveDosName(name);
  NativeReplacement replacement;
  struct stat info;
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) RaiseErrno(EISDIR, FileOperation::kOpenForWriting);
    if (!S_ISREG(info.st_mode)) {
      replacement.in_place = true;  // a device or a pipe
      return replacement;
    }
    // A file that may not be written is refused as its open would refuse it,
    // although the directory would let a new file take its place.
    int probe = OpenRetrying(path, O_WRONLY);
    if (probe < 0) RaiseErrno(errno, FileOperation::kOpenForWriting);
    CloseDescriptor(probe);
    // The replacement goes beside the file a symbolic link names, so that
    // the link stays.
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) RaiseErrno(errno, FileOperation::kOpenForWriting);
    replacement.target = real;
    std::free(real);
    replacement.replaces = true;
  } else {
    if (errno != ENOENT) RaiseErrno(errno, FileOperation::kOpenForWriting);
    struct stat link;
    if (::lstat(path.c_str(), &link) == 0) {
      replacement.in_place = true;  // a link to nothing yet: its target is created
      return replacement;
    }
    // The new file could not be made in a directory that does not exist.
    if (DirectoryMissing(path)) RaiseErrno(ENOENT, FileOperation::kOpenForWriting);
    replacement.target = path;
  }
  const std::string directory = DirectoryOf(replacement.target);
  replacement.directory = directory == "/" ? "/" : directory + "/";
  return replacement;
}

std::unique_ptr<NativeFile> CreateNewNativeFile(const NativePath& path,
                                                const NativeReplacement& replacement) {
  struct stat old;
  const bool like_old = replacement.replaces && ::stat(replacement.target.c_str(), &old) == 0;
  // A new report gets the mode any new file gets; a replacement starts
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

void MoveNativeFileOver(const NativePath& from, const NativePath& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) RaiseErrno(errno, FileOperation::kOpenForWriting);
  SyncDirectory(DirectoryOf(to));
}

void RemoveNativeFile(const NativePath& path) { ::unlink(path.c_str()); }

std::optional<NativeLocation> LocateNativeFile(std::string_view name) {
  const std::string path = ResolveDosName(name);
  struct stat info;
  // A link to nothing yet is a file of its own: the link itself.
  if (::stat(path.c_str(), &info) == 0 || (errno == ENOENT && ::lstat(path.c_str(), &info) == 0)) {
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

}  // namespace tierlog
