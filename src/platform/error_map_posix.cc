// The system's error codes translated to the program's error numbers.
#include <cerrno>

#include "platform/error_map.h"

namespace tierlog {
namespace {

bool IsDiskFull(int error_number) {
#ifdef EDQUOT
  if (error_number == EDQUOT) return true;
#endif
  return error_number == ENOSPC;
}

// The refusals that every open reports alike; kDeviceIoError for the rest.
ErrorCode ForAnyOpen(int error_number) {
  switch (error_number) {
    case ENOTDIR: return ErrorCode::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ErrorCode::kPathFileAccessError;
    case ENAMETOOLONG: return ErrorCode::kBadFileName;
    case EMFILE:
    case ENFILE: return ErrorCode::kTooManyFiles;
    default: return ErrorCode::kDeviceIoError;
  }
}

ErrorCode ForOpenForReading(int error_number, bool directory_missing) {
  if (error_number == ENOENT) {
    return directory_missing ? ErrorCode::kPathNotFound : ErrorCode::kFileNotFound;
  }
  ErrorCode code = ForAnyOpen(error_number);
  // Every other refusal of an open for reading counts as a missing file,
  // which lets the run go on without that file.
  return code == ErrorCode::kDeviceIoError ? ErrorCode::kFileNotFound : code;
}

ErrorCode ForOpenForWriting(int error_number) {
  if (IsDiskFull(error_number)) return ErrorCode::kDiskFull;
  if (error_number == ENOENT) return ErrorCode::kPathNotFound;
  return ForAnyOpen(error_number);
}

}  // namespace

ErrorCode ErrorCodeForErrno(int error_number, FileOperation operation, bool directory_missing) {
  switch (operation) {
    case FileOperation::kOpenForReading: return ForOpenForReading(error_number, directory_missing);
    case FileOperation::kOpenForWriting: return ForOpenForWriting(error_number);
    case FileOperation::kRead: return ErrorCode::kDeviceIoError;
    case FileOperation::kChangeDirectory:
      return error_number == ENOENT ? ErrorCode::kPathNotFound : ForAnyOpen(error_number);
    case FileOperation::kWrite:
      return IsDiskFull(error_number) ? ErrorCode::kDiskFull : ErrorCode::kDeviceIoError;
  }
  return ErrorCode::kDeviceIoError;
}

}  // namespace tierlog
