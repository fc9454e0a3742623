// The FileSystem interface over POSIX file descriptors.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/error.h"
#include "platform/dos_name.h"
#include "platform/errno_map.h"
#include "platform/system_file_system.h"

namespace tierlog {
namespace {

constexpr size_t kOutputBufferSize = 64 * 1024;

[[noreturn]] void RaiseErrno(int error_number, FileOperation operation) {
  Raise(ErrorCodeForErrno(error_number, operation));
}

// The host path for `name`; raises 52 for an empty name and 64 for a name the
// system cannot hold (one with a NUL character in it).
std::string HostPath(std::string_view name) {
  if (name.empty()) Raise(ErrorCode::kBadFileNameOrNumber);
  if (name.find('\0') != std::string_view::npos) Raise(ErrorCode::kBadFileName);
  return ResolveDosName(name);
}

// True when the directory that `path` lies in does not exist.
bool DirectoryMissing(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string directory = slash == std::string::npos ? "." : path.substr(0, slash);
  if (directory.empty()) directory = "/";
  struct stat info;
  return ::stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode);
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

// A negative offset, or one whose end does not fit in a file offset, is
// refused the way the system refuses it (EINVAL) before any arithmetic.
void CheckRange(int64_t offset, size_t size, FileOperation operation) {
  constexpr int64_t kMax = std::numeric_limits<off_t>::max();
  if (offset < 0 || size > static_cast<uint64_t>(kMax - offset)) {
    RaiseErrno(EINVAL, operation);
  }
}

int64_t FileLength(int fd) {
  struct stat info;
  if (::fstat(fd, &info) != 0) RaiseErrno(errno, FileOperation::kRead);
  return static_cast<int64_t>(info.st_size);
}

size_t ReadAllAt(int fd, int64_t offset, char* buffer, size_t size) {
  CheckRange(offset, size, FileOperation::kRead);
  size_t done = 0;
  while (done < size) {
    ssize_t got = ::pread(fd, buffer + done, size - done,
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

// ftruncate(); returns 0 or the errno.
int TruncateTo(int fd, int64_t length) {
  int result;
  do {
    result = ::ftruncate(fd, static_cast<off_t>(length));
  } while (result != 0 && errno == EINTR);
  return result == 0 ? 0 : errno;
}

// Writes all of `bytes` at the file position; returns 0 or the errno.
int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return EIO;  // no progress: never loop forever
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return 0;
}

class SystemInputFile : public InputFile {
 public:
  explicit SystemInputFile(int fd) : fd_(fd) {}
  ~SystemInputFile() override { CloseDescriptor(fd_); }
  SystemInputFile(const SystemInputFile&) = delete;
  SystemInputFile& operator=(const SystemInputFile&) = delete;

  size_t Read(char* buffer, size_t size) override {
    if (size == 0) return 0;
    for (;;) {
      ssize_t got = ::read(fd_, buffer, size);
      if (got >= 0) return static_cast<size_t>(got);
      if (errno != EINTR) RaiseErrno(errno, FileOperation::kRead);
    }
  }

 private:
  int fd_;
};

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

// The directory part of `path` ("." when it has none).
std::string DirectoryOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Where the bytes of a replaced file go until it is complete: a new file
// beside it, renamed over it at the end.
struct Staging {
  std::string temporary_path;  // empty: written in place (a device, a pipe)
  std::string final_path;
};

// An output file whose Close() commits it. Written in place, it is the file
// itself; staged, it is a temporary file that Close() flushes to the disk and
// renames over the final name, and that is removed when the file is
// destroyed without a successful Close().
class SystemOutputFile : public OutputFile {
 public:
  SystemOutputFile(int fd, Staging staging) : fd_(fd), staging_(std::move(staging)) {
    buffer_.reserve(kOutputBufferSize);
  }
  ~SystemOutputFile() override {
    if (fd_ >= 0) CloseDescriptor(fd_);
    if (!staging_.temporary_path.empty()) ::unlink(staging_.temporary_path.c_str());
  }
  SystemOutputFile(const SystemOutputFile&) = delete;
  SystemOutputFile& operator=(const SystemOutputFile&) = delete;

  void Write(std::string_view bytes) override {
    if (fd_ < 0) Raise(ErrorCode::kBadFileNameOrNumber);
    while (!bytes.empty()) {
      if (buffer_.empty() && bytes.size() >= kOutputBufferSize) {
        // Nothing waiting and at least a bufferful: no need to copy it.
        if (int failure = WriteAll(fd_, bytes)) RaiseErrno(failure, FileOperation::kWrite);
        return;
      }
      size_t take = std::min(kOutputBufferSize - buffer_.size(), bytes.size());
      buffer_.append(bytes.substr(0, take));
      bytes.remove_prefix(take);
      if (buffer_.size() == kOutputBufferSize) Flush();
    }
  }

  void Close() override {
    if (fd_ < 0) return;
    const bool staged = !staging_.temporary_path.empty();
    int failure = WriteAll(fd_, buffer_);
    buffer_.clear();
    if (failure == 0 && staged) failure = SyncDescriptor(fd_);
    int fd = fd_;
    fd_ = -1;
    if (CloseDescriptor(fd) != 0 && failure == 0) failure = errno;
    if (failure != 0) RaiseErrno(failure, FileOperation::kWrite);
    if (!staged) return;
    if (::rename(staging_.temporary_path.c_str(), staging_.final_path.c_str()) != 0) {
      RaiseErrno(errno, FileOperation::kOpenForWriting);  // the destructor removes the file
    }
    staging_.temporary_path.clear();
    SyncDirectory(DirectoryOf(staging_.final_path));
  }

 private:
  // Writes the buffer out. The buffer is emptied even when that fails, so the
  // bytes already reported lost are not written again later.
  void Flush() {
    int failure = WriteAll(fd_, buffer_);
    buffer_.clear();
    if (failure != 0) RaiseErrno(failure, FileOperation::kWrite);
  }

  int fd_;
  Staging staging_;
  std::string buffer_;
};

class SystemBinaryFile : public BinaryFile {
 public:
  explicit SystemBinaryFile(int fd) : fd_(fd) {}
  ~SystemBinaryFile() override {
    if (fd_ >= 0) CloseDescriptor(fd_);
  }
  SystemBinaryFile(const SystemBinaryFile&) = delete;
  SystemBinaryFile& operator=(const SystemBinaryFile&) = delete;

  int64_t Length() override {
    CheckOpen();
    return FileLength(fd_);
  }

  size_t ReadAt(int64_t offset, char* buffer, size_t size) override {
    CheckOpen();
    return ReadAllAt(fd_, offset, buffer, size);
  }

  void WriteAt(int64_t offset, std::string_view bytes) override {
    CheckOpen();
    CheckRange(offset, bytes.size(), FileOperation::kWrite);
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

  void Truncate(int64_t length) override {
    CheckOpen();
    CheckRange(length, 0, FileOperation::kWrite);
    if (int failure = TruncateTo(fd_, length)) RaiseErrno(failure, FileOperation::kWrite);
  }

  void Sync() override {
    CheckOpen();
    int failure = SyncDescriptor(fd_);
    if (failure != 0 && failure != EINVAL) RaiseErrno(failure, FileOperation::kWrite);
  }

  void Close() override {
    if (fd_ < 0) return;
    int fd = fd_;
    fd_ = -1;
    if (CloseDescriptor(fd) != 0) RaiseErrno(errno, FileOperation::kWrite);
  }

 private:
  void CheckOpen() const {
    if (fd_ < 0) Raise(ErrorCode::kBadFileNameOrNumber);
  }

  int fd_;
};

// The descriptor is opened with O_APPEND, so every write lands at the end of
// the file as it is at that moment, whoever else appends. The flock() lock
// goes with the open file and is released when it is closed.
class SystemAppendFile : public AppendFile {
 public:
  explicit SystemAppendFile(int fd) : fd_(fd) {}
  ~SystemAppendFile() override {
    if (fd_ >= 0) CloseDescriptor(fd_);
  }
  SystemAppendFile(const SystemAppendFile&) = delete;
  SystemAppendFile& operator=(const SystemAppendFile&) = delete;

  int64_t Length() override {
    CheckOpen();
    return FileLength(fd_);
  }

  size_t ReadAt(int64_t offset, char* buffer, size_t size) override {
    CheckOpen();
    return ReadAllAt(fd_, offset, buffer, size);
  }

  void Truncate(int64_t length) override {
    CheckOpen();
    CheckRange(length, 0, FileOperation::kWrite);
    if (int failure = TruncateTo(fd_, length)) RaiseErrno(failure, FileOperation::kWrite);
  }

  void Append(std::string_view bytes) override {
    CheckOpen();
    int64_t before = FileLength(fd_);
    size_t done = 0;
    int failure = 0;
    while (done < bytes.size()) {
      ssize_t written = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (written < 0) {
        if (errno == EINTR) continue;
        failure = errno;
        break;
      }
      if (written == 0) {
        failure = EIO;  // no progress: never loop forever
        break;
      }
      done += static_cast<size_t>(written);
    }
    if (failure == 0) return;
    // A part of the bytes went out (a disk that filled up on the way): take
    // it back, so that no torn line stays for the next writer to continue.
    if (done > 0) TruncateTo(fd_, before);
    RaiseErrno(failure, FileOperation::kWrite);
  }

  void Close() override {
    if (fd_ < 0) return;
    int fd = fd_;
    fd_ = -1;
    if (CloseDescriptor(fd) != 0) RaiseErrno(errno, FileOperation::kWrite);
  }

 private:
  void CheckOpen() const {
    if (fd_ < 0) Raise(ErrorCode::kBadFileNameOrNumber);
  }

  int fd_;
};

class SystemFileSystem : public FileSystem {
 public:
  std::unique_ptr<InputFile> OpenForReading(std::string_view name, ReadMode mode) override {
    std::string path = HostPath(name);
    switch (mode) {
      case ReadMode::kNormal: return OpenNormal(path);
      case ReadMode::kShared: return OpenShared(path);
    }
    return OpenNormal(path);
  }

  std::unique_ptr<OutputFile> CreateForWriting(std::string_view name) override {
    std::string path = HostPath(name);
    struct stat info;
    if (::stat(path.c_str(), &info) == 0) {
      if (S_ISDIR(info.st_mode)) RaiseErrno(EISDIR, FileOperation::kOpenForWriting);
      if (S_ISREG(info.st_mode)) return ReplaceExisting(path, info);
      return WriteInPlace(path);  // a device or a pipe cannot be replaced
    }
    if (errno != ENOENT) RaiseErrno(errno, FileOperation::kOpenForWriting);
    struct stat link;
    if (::lstat(path.c_str(), &link) == 0) return WriteInPlace(path);  // a link to nothing yet
    // A new file: the temporary file's mode is the one the file would get.
    Temporary temporary = CreateTemporary(DirectoryOf(path), 0666);
    return std::make_unique<SystemOutputFile>(temporary.fd, Staging{temporary.path, path});
  }

  std::unique_ptr<BinaryFile> OpenForReadWrite(std::string_view name) override {
    std::string path = HostPath(name);
    int fd = OpenRetrying(path, O_RDWR | O_CREAT, 0666);
    if (fd < 0) RaiseErrno(errno, FileOperation::kOpenForWriting);
    return std::make_unique<SystemBinaryFile>(fd);
  }

  std::optional<FileIdentity> IdentifyFile(std::string_view name) override {
    if (name.empty() || name.find('\0') != std::string_view::npos) return std::nullopt;
    std::string path = ResolveDosName(name);
    struct stat info;
    // A link to nothing yet is a file of its own: the link itself.
    if (::stat(path.c_str(), &info) == 0 ||
        (errno == ENOENT && ::lstat(path.c_str(), &info) == 0)) {
      return FileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
                          ""};
    }
    if (errno != ENOENT) return std::nullopt;
    size_t slash = path.find_last_of('/');
    std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    if (last.empty()) return std::nullopt;
    if (::stat(DirectoryOf(path).c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
      return std::nullopt;
    for (char& c : last) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return FileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
                        last};
  }

  std::unique_ptr<AppendFile> OpenForAppending(std::string_view name) override {
    std::string path = HostPath(name);
    int fd = OpenRetrying(path, O_RDWR | O_APPEND | O_CREAT, 0666);
    if (fd < 0) RaiseErrno(errno, FileOperation::kOpenForWriting);
    // Waits while another run holds the lock. A file system that offers no
    // locks still gets the line: appending alone never writes over another's.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    return std::make_unique<SystemAppendFile>(fd);
  }

 private:
  static std::unique_ptr<OutputFile> WriteInPlace(const std::string& path) {
    int fd = OpenRetrying(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) RaiseErrno(errno, FileOperation::kOpenForWriting);
    return std::make_unique<SystemOutputFile>(fd, Staging{"", path});
  }

  // The replacement of the regular file `path` goes beside the file that a
  // symbolic link names, so that the link stays. It gets the old file's
  // permission bits and, where the system allows it, its owner and group.
  std::unique_ptr<OutputFile> ReplaceExisting(const std::string& path, const struct stat& info) {
    // A file that may not be written is refused as its open would refuse it,
    // although the directory would let a new file take its place.
    int probe = OpenRetrying(path, O_WRONLY);
    if (probe < 0) RaiseErrno(errno, FileOperation::kOpenForWriting);
    CloseDescriptor(probe);
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) RaiseErrno(errno, FileOperation::kOpenForWriting);
    std::string final_path = real;
    std::free(real);
    Temporary temporary = CreateTemporary(DirectoryOf(final_path), 0600);
    auto file =
        std::make_unique<SystemOutputFile>(temporary.fd, Staging{temporary.path, final_path});
    if (info.st_uid != ::geteuid() || info.st_gid != ::getegid()) {
      // Not permitted for an ordinary user: the new file then stays the user's.
      int ignored = ::fchown(temporary.fd, info.st_uid, info.st_gid);
      static_cast<void>(ignored);
    }
    if (::fchmod(temporary.fd, info.st_mode & 07777) != 0) {
      RaiseErrno(errno, FileOperation::kOpenForWriting);  // `file` removes it
    }
    return file;
  }

  struct Temporary {
    int fd;
    std::string path;
  };

  // Creates a new file "TIERLOG-XXXXXX.TMP" in `directory`; raises when none
  // can be created there.
  Temporary CreateTemporary(const std::string& directory, mode_t mode) {
    constexpr std::string_view kLetters =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string path = (directory == "/" ? "" : directory) + "/TIERLOG-";
      for (int i = 0; i < 6; ++i) path += kLetters[random_() % kLetters.size()];
      path += ".TMP";
      int fd = OpenRetrying(path, O_WRONLY | O_CREAT | O_EXCL, mode);
      if (fd >= 0) return {fd, path};
      if (errno != EEXIST) RaiseErrno(errno, FileOperation::kOpenForWriting);
    }
    RaiseErrno(EEXIST, FileOperation::kOpenForWriting);
  }

  std::mt19937_64 random_{std::random_device{}() ^ static_cast<uint64_t>(::getpid())};

  static std::unique_ptr<InputFile> OpenNormal(const std::string& path) {
    return OpenRegularForReading(path);
  }

  // POSIX has no sharing modes: a file another process holds open for writing
  // opens and reads the same way as any other, so this is the normal open. A
  // Windows build maps it to deny-none sharing.
  static std::unique_ptr<InputFile> OpenShared(const std::string& path) {
    return OpenRegularForReading(path);
  }

  // Opens `path` read-only; nullptr when the outcome is "file not found".
  // A directory opens on POSIX, so it is checked for and refused here. The
  // open does not block (a named pipe without a writer would otherwise hang the
  // run); reads block as usual once it is open.
  static std::unique_ptr<InputFile> OpenRegularForReading(const std::string& path) {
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
    if (failure == 0) return std::make_unique<SystemInputFile>(fd);
    ErrorCode code = ErrorCodeForErrno(failure, FileOperation::kOpenForReading,
                                       failure == ENOENT && DirectoryMissing(path));
    if (code == ErrorCode::kFileNotFound) return nullptr;
    Raise(code);
  }
};

}  // namespace

std::unique_ptr<FileSystem> NewSystemFileSystem() { return std::make_unique<SystemFileSystem>(); }

}  // namespace tierlog
