// Files on Windows: handles from CreateFileW, read and written as bytes with
// 64-bit sizes and offsets, opened with the sharing modes a DOS program had.
#include <windows.h>
// After windows.h, which it needs.
#include <winioctl.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/error.h"
#include "platform/error_map.h"
#include "platform/native_file.h"
#include "platform/wide_text.h"

namespace tierlog {
namespace {

// ReadFile and WriteFile take 32-bit counts: larger transfers go in pieces.
constexpr size_t kMaxTransfer = size_t{1} << 30;

[[noreturn]] void RaiseWindowsError(DWORD code, FileOperation operation) {
  Raise(ErrorCodeForWindowsError(code, operation));
}

[[noreturn]] void RaiseLastError(FileOperation operation) {
  RaiseWindowsError(::GetLastError(), operation);
}

OVERLAPPED At(int64_t offset) {
  OVERLAPPED position{};
  const auto value = static_cast<uint64_t>(offset);
  position.Offset = static_cast<DWORD>(value & 0xFFFFFFFFu);
  position.OffsetHigh = static_cast<DWORD>(value >> 32);
  return position;
}

DWORD TransferSize(size_t size) { return static_cast<DWORD>(std::min(size, kMaxTransfer)); }

// The lock that appending writers take: one byte far beyond the end of any
// error log. Windows enforces a lock on reads and writes of its range, so it
// must lie where nobody reads or writes; it then holds back only the writers
// that wait for it too.
constexpr uint64_t kAppendLockOffset = uint64_t{1} << 62;

class WindowsFile : public NativeFile {
 public:
  // `append`: every write goes to the end of the file.
  explicit WindowsFile(HANDLE handle, bool append = false) : handle_(handle), append_(append) {}
  ~WindowsFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  WindowsFile(const WindowsFile&) = delete;
  WindowsFile& operator=(const WindowsFile&) = delete;

  size_t Read(char* buffer, size_t size) override {
    DWORD got = 0;
    if (!::ReadFile(handle_, buffer, TransferSize(size), &got, nullptr)) {
      DWORD code = ::GetLastError();
      if (code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE) return 0;
      RaiseWindowsError(code, FileOperation::kRead);
    }
    return got;
  }

  void Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      DWORD written = 0;
      // Both offsets all ones: written at the end of the file as it is at the
      // moment of the write, in one step, as if opened for appending alone.
      OVERLAPPED at_end{};
      at_end.Offset = 0xFFFFFFFFu;
      at_end.OffsetHigh = 0xFFFFFFFFu;
      if (!::WriteFile(handle_, bytes.data(), TransferSize(bytes.size()), &written,
                       append_ ? &at_end : nullptr)) {
        RaiseLastError(FileOperation::kWrite);
      }
      if (written == 0) Raise(ErrorCode::kDeviceIoError);  // never loop forever
      bytes.remove_prefix(written);
    }
  }

  size_t ReadAt(int64_t offset, char* buffer, size_t size) override {
    size_t done = 0;
    while (done < size) {
      OVERLAPPED position = At(offset + static_cast<int64_t>(done));
      DWORD got = 0;
      if (!::ReadFile(handle_, buffer + done, TransferSize(size - done), &got, &position)) {
        DWORD code = ::GetLastError();
        if (code == ERROR_HANDLE_EOF) break;
        RaiseWindowsError(code, FileOperation::kRead);
      }
      if (got == 0) break;
      done += got;
    }
    return done;
  }

  // At an offset of its own, whether or not the handle appends.
  void WriteAt(int64_t offset, std::string_view bytes) override {
    size_t done = 0;
    while (done < bytes.size()) {
      OVERLAPPED position = At(offset + static_cast<int64_t>(done));
      DWORD written = 0;
      if (!::WriteFile(handle_, bytes.data() + done, TransferSize(bytes.size() - done), &written,
                       &position)) {
        RaiseLastError(FileOperation::kWrite);
      }
      if (written == 0) Raise(ErrorCode::kDeviceIoError);  // never loop forever
      done += written;
    }
  }

  int64_t Length() override {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handle_, &size)) RaiseLastError(FileOperation::kRead);
    return size.QuadPart;
  }

  void Truncate(int64_t length) override {
    LARGE_INTEGER position{};
    position.QuadPart = length;
    if (!::SetFilePointerEx(handle_, position, nullptr, FILE_BEGIN) || !::SetEndOfFile(handle_)) {
      RaiseLastError(FileOperation::kWrite);
    }
  }

  // A console or a pipe cannot be flushed to a disk: it passes.
  void Sync() override {
    if (::FlushFileBuffers(handle_)) return;
    const DWORD code = ::GetLastError();
    if (code == ERROR_INVALID_HANDLE || code == ERROR_INVALID_FUNCTION) return;
    RaiseWindowsError(code, FileOperation::kWrite);
  }

  void Close() override {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (!::CloseHandle(handle)) RaiseLastError(FileOperation::kWrite);
  }

  // The lock of a lock file is its first byte, which nobody reads or
  // writes. Another holder refuses it with a lock violation; any other
  // refusal raises.
  bool TryLock() override {
    OVERLAPPED at = At(0);
    if (::LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
      return true;
    }
    const DWORD code = ::GetLastError();
    if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) return false;
    RaiseWindowsError(code, FileOperation::kOpenForWriting);
  }

  // The file's attributes (FILE_ATTRIBUTE_...); 0 when the system gives none.
  DWORD Attributes() {
    BY_HANDLE_FILE_INFORMATION info{};
    return ::GetFileInformationByHandle(handle_, &info) ? info.dwFileAttributes : 0;
  }

  // Waits for the appenders' lock; it goes when the handle is closed. A file
  // system that offers no locks still gets whole writes: each goes to the
  // end in one step, never over another's.
  void Lock() {
    OVERLAPPED at = At(static_cast<int64_t>(kAppendLockOffset));
    ::LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at);
  }

 private:
  HANDLE handle_;
  bool append_;
};

struct OpenRequest {
  DWORD access;
  DWORD share;
  DWORD disposition;
  DWORD flags;
};

constexpr DWORD kDenyNone = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The sharing modes are those of DOS: a normal open of a file to read it
// denies others the right to write it (so that it fails while a node holds
// the log open for writing, and a node cannot start writing it meanwhile); a
// shared open denies nothing. Files that are written let others read them.
// The error log lets others write it too, so that two runs, or a run and
// another program, can each add their lines; the lock keeps the runs apart.
OpenRequest RequestFor(NativeOpenMode mode) {
  switch (mode) {
    case NativeOpenMode::kReadNormal:
      return {GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN};
    case NativeOpenMode::kReadShared:
      return {GENERIC_READ, kDenyNone, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN};
    case NativeOpenMode::kCreate: return {GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS, 0};
  }
  return {GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0};
}

// The error log: write access beyond appending, to cut a torn line back.
constexpr DWORD kAppendAccess = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD kAppendShare = FILE_SHARE_READ | FILE_SHARE_WRITE;

// True when `path` begins with a drive letter that names no drive.
bool DriveMissing(const std::wstring& path) {
  if (path.size() < 2 || path[1] != L':') return false;
  const wchar_t letter = path[0];
  if (!((letter >= L'A' && letter <= L'Z') || (letter >= L'a' && letter <= L'z'))) return false;
  const wchar_t root[] = {letter, L':', L'\\', L'\0'};
  return ::GetDriveTypeW(root) == DRIVE_NO_ROOT_DIR;
}

// The name as the system takes it: "/" becomes "\\".
std::wstring GivenPath(std::string_view name) {
  std::wstring path = WideFromBytes(name);
  std::replace(path.begin(), path.end(), L'/', L'\\');
  return path;
}

// True when a component of `path` is longer than the 255 UTF-16 units that
// Windows file systems hold; such a name is refused before the system sees
// it, since not every system reports it as a bad name.
bool HasOverlongComponent(const std::wstring& path) {
  constexpr size_t kMaxComponent = 255;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(L'\\', start);
    if (end == std::wstring::npos) end = path.size();
    if (end - start > kMaxComponent) return true;
    start = end + 1;
  }
  return false;
}

// The name that is opened for `path`: the path itself while its full form
// fits in the classic limit of MAX_PATH characters, else the full form with
// the "\\?\" prefix that lifts it, so that a long path opens and an
// over-long component is refused as a bad name rather than as a missing path.
std::wstring OpenedPath(const std::wstring& path) {
  if (path.rfind(L"\\\\?\\", 0) == 0 || path.rfind(L"\\\\.\\", 0) == 0) return path;
  DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  DWORD length = ::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed || length < MAX_PATH) return path;
  full.resize(length);
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// The error number of a failed open of `path`.
ErrorCode OpenFailure(DWORD code, const std::wstring& path, FileOperation operation) {
  if ((code == ERROR_PATH_NOT_FOUND || code == ERROR_FILE_NOT_FOUND) && DriveMissing(path)) {
    return ErrorCode::kDeviceUnavailable;
  }
  return ErrorCodeForWindowsError(code, operation);
}

// The full form of `path` and the offset of its last component in it
// (npos when it ends in a separator); an empty form when the system gives none.
std::wstring FullPath(const std::wstring& path, size_t* last) {
  *last = std::wstring::npos;
  DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return L"";
  std::wstring full(needed, L'\0');
  wchar_t* part = nullptr;
  DWORD length = ::GetFullPathNameW(path.c_str(), needed, full.data(), &part);
  if (length == 0 || length >= needed) return L"";
  if (part != nullptr && *part != L'\0') *last = static_cast<size_t>(part - full.data());
  full.resize(length);
  return full;
}

// The volume serial number and file index of what `path` names (a file or a
// directory), or nullopt with the system's error left for GetLastError().
std::optional<NativeLocation> IdentityOf(const std::wstring& path) {
  HANDLE handle = ::CreateFileW(OpenedPath(path).c_str(), FILE_READ_ATTRIBUTES, kDenyNone, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const BOOL known = ::GetFileInformationByHandle(handle, &info);
  const DWORD code = ::GetLastError();
  ::CloseHandle(handle);
  if (!known) {
    ::SetLastError(code);
    return std::nullopt;
  }
  NativeLocation location;
  location.volume = info.dwVolumeSerialNumber;
  location.file = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  return location;
}

// The path without its last component: the directory as NativeReplacement
// holds it (ending in a separator); nullopt when the path has no last
// component.
std::optional<std::wstring> DirectoryPart(const std::wstring& path) {
  size_t last = 0;
  const std::wstring full = FullPath(path, &last);
  if (full.empty() || last == std::wstring::npos) return std::nullopt;
  return full.substr(0, last);
}

// Little-endian fields of a reparse point's data, read byte by byte.
uint32_t Field(const std::string& data, size_t offset, size_t size) {
  uint32_t value = 0;
  for (size_t i = size; i-- > 0;) {
    value = value << 8 | static_cast<unsigned char>(data[offset + i]);
  }
  return value;
}

// The target of the symbolic link `path`, as it is written in the link
// (relative to the link's directory when `relative`); nullopt when `path` is
// not a symbolic link (an ordinary file, a directory junction, nothing).
std::optional<std::wstring> LinkTarget(const std::wstring& path, bool* relative) {
  const DWORD attributes = ::GetFileAttributesW(OpenedPath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return std::nullopt;
  }
  HANDLE handle = ::CreateFileW(OpenedPath(path).c_str(), FILE_READ_ATTRIBUTES, kDenyNone, nullptr,
                                OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string data(16 * 1024, '\0');  // the largest reparse data there is
  DWORD got = 0;
  const BOOL read = ::DeviceIoControl(handle, FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                                      static_cast<DWORD>(data.size()), &got, nullptr);
  ::CloseHandle(handle);
  // The symbolic link's data: tag (4), data length (2), reserved (2), the
  // substitute name's offset and length (2 each), the print name's offset
  // and length (2 each), flags (4), then the names in UTF-16.
  constexpr uint32_t kSymbolicLinkTag = 0xA000000C;
  constexpr size_t kNamesOffset = 20;
  constexpr uint32_t kRelative = 1;
  if (!read || got < kNamesOffset || Field(data, 0, 4) != kSymbolicLinkTag) return std::nullopt;
  const size_t offset = kNamesOffset + Field(data, 8, 2);
  const size_t length = Field(data, 10, 2);
  const size_t print_offset = kNamesOffset + Field(data, 12, 2);
  const size_t print_length = Field(data, 14, 2);
  *relative = (Field(data, 16, 4) & kRelative) != 0;
  // The print name is the path as written ("C:\BBS\X" or "X"); the
  // substitute name ("\??\C:\BBS\X") where there is none.
  const bool printed = print_length > 0 && print_offset + print_length <= got;
  const size_t from = printed ? print_offset : offset;
  const size_t size = printed ? print_length : length;
  if (from + size > got || size % 2 != 0) return std::nullopt;
  std::wstring target(size / 2, L'\0');
  for (size_t i = 0; i < target.size(); ++i) {
    target[i] = static_cast<wchar_t>(Field(data, from + 2 * i, 2));
  }
  if (!printed && target.rfind(L"\\??\\", 0) == 0) target = target.substr(4);
  return target;
}

// `path` once the symbolic links of its last component are followed as an
// open follows them, a chain of links included, whether or not a file is at
// the end; false for a chain without end.
bool FollowLinks(std::wstring* path) {
  constexpr int kMaxLinks = 63;  // as many as Windows follows
  for (int links = 0;; ++links) {
    bool relative = false;
    std::optional<std::wstring> target = LinkTarget(*path, &relative);
    if (!target) return true;
    if (links == kMaxLinks || target->empty()) return false;
    if (relative) {
      std::optional<std::wstring> directory = DirectoryPart(*path);
      if (!directory) return false;
      *target = *directory + *target;
    }
    *path = *target;
  }
}

class WindowsNativeFiles : public NativeFiles {
 public:
  std::unique_ptr<NativeFile> Open(std::string_view name, NativeOpenMode mode) override {
    const std::wstring path = GivenPath(name);
    if (HasOverlongComponent(path)) Raise(ErrorCode::kBadFileName);
    const OpenRequest request = RequestFor(mode);
    HANDLE handle =
        ::CreateFileW(OpenedPath(path).c_str(), request.access, request.share, nullptr,
                      request.disposition, FILE_ATTRIBUTE_NORMAL | request.flags, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return std::make_unique<WindowsFile>(handle);

    const bool reading = mode != NativeOpenMode::kCreate;
    ErrorCode number =
        OpenFailure(::GetLastError(), path,
                    reading ? FileOperation::kOpenForReading : FileOperation::kOpenForWriting);
    if (reading && number == ErrorCode::kFileNotFound) return nullptr;
    Raise(number);
  }

  // An existing file is opened as it is; a missing one is made new, so that
  // the open knows it made it. The file cannot be removed while it is open
  // (no FILE_SHARE_DELETE), so an open that waits for the lock keeps it.
  NativeAppendFile OpenForAppending(std::string_view name) override {
    std::wstring path = GivenPath(name);
    if (HasOverlongComponent(path)) Raise(ErrorCode::kBadFileName);
    if (!FollowLinks(&path)) Raise(ErrorCode::kPathFileAccessError);
    for (;;) {
      bool created = false;
      HANDLE handle = ::CreateFileW(OpenedPath(path).c_str(), kAppendAccess, kAppendShare, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      DWORD code = handle == INVALID_HANDLE_VALUE ? ::GetLastError() : 0;
      if (code == ERROR_FILE_NOT_FOUND && !DriveMissing(path)) {
        handle = ::CreateFileW(OpenedPath(path).c_str(), kAppendAccess, kAppendShare, nullptr,
                               CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        code = handle == INVALID_HANDLE_VALUE ? ::GetLastError() : 0;
        if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) continue;  // made meanwhile
        created = handle != INVALID_HANDLE_VALUE;
      }
      if (handle == INVALID_HANDLE_VALUE) {
        Raise(OpenFailure(code, path, FileOperation::kOpenForWriting));
      }
      auto file = std::make_unique<WindowsFile>(handle, true);
      file->Lock();
      std::optional<std::wstring> directory = DirectoryPart(path);
      return NativeAppendFile{std::move(file), Utf8FromWide(path),
                              directory ? Utf8FromWide(*directory) : "", created};
    }
  }

  // Closed first: the file cannot be removed while this open holds it. An
  // open that got it meanwhile keeps it from being removed.
  void RemoveCreatedFile(NativeAppendFile file) override {
    file.file.reset();
    Remove(file.path);
  }

  NativeReplacement PlanReplacement(std::string_view name) override {
    std::wstring path = GivenPath(name);
    if (HasOverlongComponent(path)) Raise(ErrorCode::kBadFileName);
    // The file a link names, not the link: the link stays.
    if (!FollowLinks(&path)) Raise(ErrorCode::kPathFileAccessError);
    NativeReplacement replacement;
    // Opened for writing as the report used to be, only without truncating
    // it: a read-only file, one that another program holds against writing,
    // or a directory is refused here, before anything is written.
    HANDLE probe = ::CreateFileW(OpenedPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
      const DWORD type = ::GetFileType(probe);
      ::CloseHandle(probe);
      if (type != FILE_TYPE_DISK) {
        replacement.in_place = true;  // a device (NUL, CON, a port) or a pipe
        return replacement;
      }
      replacement.replaces = true;
    } else {
      const DWORD code = ::GetLastError();
      if (code != ERROR_FILE_NOT_FOUND || DriveMissing(path)) {
        Raise(OpenFailure(code, path, FileOperation::kOpenForWriting));
      }
    }
    size_t last = 0;
    const std::wstring full = FullPath(path, &last);
    if (full.empty() || last == std::wstring::npos) Raise(ErrorCode::kBadFileName);
    replacement.target = Utf8FromWide(full);
    replacement.directory = Utf8FromWide(std::wstring_view(full).substr(0, last));
    return replacement;
  }

  // The new file gets the permissions its directory gives new files; a
  // replaced file's own are not carried over.
  std::unique_ptr<NativeFile> CreateNew(const NativePath& path, const NativeReplacement&) override {
    const std::wstring wide = GivenPath(path);
    HANDLE handle = ::CreateFileW(OpenedPath(wide).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return std::make_unique<WindowsFile>(handle);
    const DWORD code = ::GetLastError();
    if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) return nullptr;
    Raise(OpenFailure(code, wide, FileOperation::kOpenForWriting));
  }

  // A directory cannot be synced on Windows: the move is written through to
  // the disk instead, and returns once it is there.
  void MoveOver(const NativePath& from, const NativePath& to) override {
    if (!::MoveFileExW(OpenedPath(GivenPath(from)).c_str(), OpenedPath(GivenPath(to)).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      RaiseLastError(FileOperation::kOpenForWriting);
    }
  }

  // Nothing to do: a directory cannot be opened for flushing. A move is
  // written through (MoveOver), and a file's new name is flushed with the
  // file (SyncFile) by the file system's journal.
  void SyncDirectory(const NativePath&) override {}

  void SyncFile(const NativePath& path) override {
    HANDLE handle = ::CreateFileW(OpenedPath(GivenPath(path)).c_str(), GENERIC_WRITE, kDenyNone,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD code = ::GetLastError();
      if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return;
      RaiseWindowsError(code, FileOperation::kWrite);
    }
    WindowsFile file(handle);
    file.Sync();
    file.Close();
  }

  void Remove(const NativePath& path) override {
    ::DeleteFileW(OpenedPath(GivenPath(path)).c_str());
  }

  std::optional<NativeLocation> Locate(std::string_view name) override {
    std::wstring path = GivenPath(name);
    if (HasOverlongComponent(path) || !FollowLinks(&path)) return std::nullopt;
    if (std::optional<NativeLocation> file = IdentityOf(path)) return file;
    if (::GetLastError() != ERROR_FILE_NOT_FOUND) return std::nullopt;
    size_t last = 0;
    const std::wstring full = FullPath(path, &last);
    if (full.empty() || last == std::wstring::npos) return std::nullopt;
    std::optional<NativeLocation> directory = IdentityOf(full.substr(0, last));
    if (!directory) return std::nullopt;
    directory->new_name = Utf8FromWide(std::wstring_view(full).substr(last));
    return directory;
  }

  std::vector<std::string> ListFiles(const NativePath& directory) override {
    std::vector<std::string> names;
    const std::wstring pattern = GivenPath(directory) + L"*";
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileW(OpenedPath(pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      constexpr DWORD kNotAFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
      if ((found.dwFileAttributes & kNotAFile) == 0) names.push_back(Utf8FromWide(found.cFileName));
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return names;
  }

  // Others may open, lock and remove it meanwhile; a link is never
  // followed (the link itself is opened, and refused), so that no file is
  // made where it points.
  NativeLockFile OpenLockFile(const NativePath& path, bool create) override {
    const std::wstring wide = OpenedPath(GivenPath(path));
    const DWORD kAccesses[] = {GENERIC_READ | GENERIC_WRITE, GENERIC_READ};
    for (DWORD access : kAccesses) {
      HANDLE handle = ::CreateFileW(wide.c_str(), access, kDenyNone, nullptr,
                                    create ? OPEN_ALWAYS : OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
      if (handle == INVALID_HANDLE_VALUE) continue;
      auto file = std::make_unique<WindowsFile>(handle);
      const DWORD attributes = file->Attributes();
      if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return {nullptr, UnusableLockFile::kLink};
      }
      if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || ::GetFileType(handle) != FILE_TYPE_DISK) {
        return {nullptr, UnusableLockFile::kNotAFile};
      }
      return {std::move(file), std::nullopt};
    }
    // Nothing there: no file may be made in this folder.
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return {};
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return {nullptr, UnusableLockFile::kLink};
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {nullptr, UnusableLockFile::kNotAFile};
    return {nullptr, UnusableLockFile::kCannotOpen};
  }

  // Windows has no sticky directories that every user may write: a folder's
  // access list says who may make and remove its files, and a symbolic link
  // needs a right that ordinary users lack. Every link is followed as
  // before.
  std::optional<RefusedLink> FindRefusedLink(std::string_view) override { return std::nullopt; }
};

}  // namespace

std::unique_ptr<NativeFiles> NewSystemNativeFiles() {
  return std::make_unique<WindowsNativeFiles>();
}

}  // namespace tierlog
