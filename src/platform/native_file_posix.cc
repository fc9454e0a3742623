// Files on POSIX: descriptors, with DOS-style names resolved to host paths.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "common/error.h"
#include "platform/dos_name.h"
#include "platform/errno_map.h"
#include "platform/native_file.h"

namespace tierlog {
namespace {

static_assert(sizeof(off_t) == sizeof(int64_t), "file offsets must be 64-bit");

[[noreturn]] void RaiseErrno(int error_number, FileOperation operation) {
  Raise(ErrorCodeForErrno(error_number, operation));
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

class PosixFile : public NativeFile {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override {
    if (fd_ >= 0) CloseDescriptor(fd_);
  }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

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

}  // namespace

std::unique_ptr<NativeFile> OpenNativeFile(std::string_view name, NativeOpenMode mode) {
  std::string path = ResolveDosName(name);
  switch (mode) {
    case NativeOpenMode::kReadNormal:
    case NativeOpenMode::kReadShared: return OpenForReading(path);
    case NativeOpenMode::kCreate: return OpenForWriting(path, O_WRONLY | O_CREAT | O_TRUNC);
    case NativeOpenMode::kReadWrite: return OpenForWriting(path, O_RDWR | O_CREAT);
  }
  Raise(ErrorCode::kBadFileNameOrNumber);
}

}  // namespace tierlog
