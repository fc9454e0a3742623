// The system's error codes translated to the program's error numbers.
#include <windows.h>

#include "platform/error_map.h"

namespace tierlog {
namespace {

// Not in every version of the system headers.
constexpr DWORD kErrorDiskQuotaExceeded = 1295;

struct Row {
  DWORD code;
  ErrorCode number;
};

// What every file operation reports alike.
constexpr Row kRows[] = {
    {ERROR_FILE_NOT_FOUND, ErrorCode::kPathNotFound},  // 53 on an open for reading
    {ERROR_PATH_NOT_FOUND, ErrorCode::kPathNotFound},
    {ERROR_DIRECTORY, ErrorCode::kPathNotFound},
    {ERROR_ACCESS_DENIED, ErrorCode::kPathFileAccessError},
    {ERROR_CANNOT_MAKE, ErrorCode::kPathFileAccessError},
    {ERROR_DELETE_PENDING, ErrorCode::kPathFileAccessError},
    {ERROR_SHARING_VIOLATION, ErrorCode::kPermissionDenied},
    {ERROR_LOCK_VIOLATION, ErrorCode::kPermissionDenied},
    {ERROR_USER_MAPPED_FILE, ErrorCode::kPermissionDenied},
    {ERROR_INVALID_NAME, ErrorCode::kBadFileName},
    {ERROR_BAD_PATHNAME, ErrorCode::kBadFileName},
    {ERROR_FILENAME_EXCED_RANGE, ErrorCode::kBadFileName},
    {ERROR_TOO_MANY_OPEN_FILES, ErrorCode::kTooManyFiles},
    {ERROR_INVALID_DRIVE, ErrorCode::kDeviceUnavailable},
    {ERROR_BAD_UNIT, ErrorCode::kDeviceUnavailable},
    {ERROR_DEV_NOT_EXIST, ErrorCode::kDeviceUnavailable},
    {ERROR_BAD_NETPATH, ErrorCode::kDeviceUnavailable},
    {ERROR_BAD_NET_NAME, ErrorCode::kDeviceUnavailable},
    {ERROR_NETNAME_DELETED, ErrorCode::kDeviceUnavailable},
    {ERROR_DEVICE_NOT_CONNECTED, ErrorCode::kDeviceUnavailable},
    {ERROR_NOT_READY, ErrorCode::kDiskNotReady},
    {ERROR_NO_MEDIA_IN_DRIVE, ErrorCode::kDiskNotReady},
    {ERROR_WRONG_DISK, ErrorCode::kDiskNotReady},
    {ERROR_CRC, ErrorCode::kDiskMediaError},
    {ERROR_SEEK, ErrorCode::kDiskMediaError},
    {ERROR_NOT_DOS_DISK, ErrorCode::kDiskMediaError},
    {ERROR_SECTOR_NOT_FOUND, ErrorCode::kDiskMediaError},
    {ERROR_WRITE_FAULT, ErrorCode::kDiskMediaError},
    {ERROR_READ_FAULT, ErrorCode::kDiskMediaError},
    {ERROR_WRITE_PROTECT, ErrorCode::kDiskMediaError},
    {ERROR_UNRECOGNIZED_MEDIA, ErrorCode::kDiskMediaError},
    {ERROR_FILE_CORRUPT, ErrorCode::kDiskMediaError},
    {ERROR_DISK_CORRUPT, ErrorCode::kDiskMediaError},
    {ERROR_DISK_FULL, ErrorCode::kDiskFull},
    {ERROR_HANDLE_DISK_FULL, ErrorCode::kDiskFull},
    {kErrorDiskQuotaExceeded, ErrorCode::kDiskFull},
    {ERROR_NOT_ENOUGH_MEMORY, ErrorCode::kOutOfMemory},
    {ERROR_OUTOFMEMORY, ErrorCode::kOutOfMemory},
};

}  // namespace

ErrorCode ErrorCodeForWindowsError(uint32_t code, FileOperation operation) {
  const bool open_for_reading = operation == FileOperation::kOpenForReading;
  if (code == ERROR_FILE_NOT_FOUND && open_for_reading) return ErrorCode::kFileNotFound;
  for (const Row& row : kRows) {
    if (row.code == code) return row.number;
  }
  // Every other refusal of an open for reading counts as a missing file,
  // which lets the run go on without that file.
  return open_for_reading ? ErrorCode::kFileNotFound : ErrorCode::kDeviceIoError;
}

}  // namespace tierlog
