// Files on Windows: handles from CreateFileW, read and written as bytes with
// 64-bit sizes and offsets, opened with the sharing modes a DOS program had.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "common/error.h"
#include "platform/native_file.h"
#include "platform/wide_text.h"
#include "platform/windows_error_map.h"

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

DWORD Piece(size_t size) { return static_cast<DWORD>(std::min(size, kMaxTransfer)); }

class WindowsFile : public NativeFile {
 public:
  explicit WindowsFile(HANDLE handle) : handle_(handle) {}
  ~WindowsFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  WindowsFile(const WindowsFile&) = delete;
  WindowsFile& operator=(const WindowsFile&) = delete;

  size_t Read(char* buffer, size_t size) override {
    DWORD got = 0;
    if (!::ReadFile(handle_, buffer, Piece(size), &got, nullptr)) {
      DWORD code = ::GetLastError();
      if (code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE) return 0;
      RaiseWindowsError(code, FileOperation::kRead);
    }
    return got;
  }

  void Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      DWORD written = 0;
      if (!::WriteFile(handle_, bytes.data(), Piece(bytes.size()), &written, nullptr)) {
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
      if (!::ReadFile(handle_, buffer + done, Piece(size - done), &got, &position)) {
        DWORD code = ::GetLastError();
        if (code == ERROR_HANDLE_EOF) break;
        RaiseWindowsError(code, FileOperation::kRead);
      }
      if (got == 0) break;
      done += got;
    }
    return done;
  }

  void WriteAt(int64_t offset, std::string_view bytes) override {
    size_t done = 0;
    while (done < bytes.size()) {
      OVERLAPPED position = At(offset + static_cast<int64_t>(done));
      DWORD written = 0;
      if (!::WriteFile(handle_, bytes.data() + done, Piece(bytes.size() - done), &written,
                       &position)) {
        RaiseLastError(FileOperation::kWrite);
      }
      if (written == 0) Raise(ErrorCode::kDeviceIoError);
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

  void Close() override {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (!::CloseHandle(handle)) RaiseLastError(FileOperation::kWrite);
  }

 private:
  HANDLE handle_;
};

struct OpenRequest {
  DWORD access;
  DWORD share;
  DWORD disposition;
  DWORD flags;
};

// The sharing modes are those of DOS: a normal open of a file to read it
// denies others the right to write it (so that it fails while a node holds
// the log open for writing, and a node cannot start writing it meanwhile); a
// shared open denies nothing. Files that are written let others read them.
OpenRequest RequestFor(NativeOpenMode mode) {
  constexpr DWORD kDenyNone = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  switch (mode) {
    case NativeOpenMode::kReadNormal:
      return {GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN};
    case NativeOpenMode::kReadShared:
      return {GENERIC_READ, kDenyNone, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN};
    case NativeOpenMode::kCreate: return {GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS, 0};
    case NativeOpenMode::kReadWrite:
      return {GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS, 0};
  }
  return {GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0};
}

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

}  // namespace

std::unique_ptr<NativeFile> OpenNativeFile(std::string_view name, NativeOpenMode mode) {
  const std::wstring path = GivenPath(name);
  if (HasOverlongComponent(path)) Raise(ErrorCode::kBadFileName);
  const OpenRequest request = RequestFor(mode);
  HANDLE handle =
      ::CreateFileW(OpenedPath(path).c_str(), request.access, request.share, nullptr,
                    request.disposition, FILE_ATTRIBUTE_NORMAL | request.flags, nullptr);
  if (handle != INVALID_HANDLE_VALUE) return std::make_unique<WindowsFile>(handle);

  const DWORD code = ::GetLastError();
  const bool reading = mode == NativeOpenMode::kReadNormal || mode == NativeOpenMode::kReadShared;
  if ((code == ERROR_PATH_NOT_FOUND || code == ERROR_FILE_NOT_FOUND) && DriveMissing(path)) {
    Raise(ErrorCode::kDeviceUnavailable);
  }
  ErrorCode number = ErrorCodeForWindowsError(
      code, reading ? FileOperation::kOpenForReading : FileOperation::kOpenForWriting);
  if (reading && number == ErrorCode::kFileNotFound) return nullptr;
  Raise(number);
}

}  // namespace tierlog
