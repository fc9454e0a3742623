// Raising and describing the program's failures.
#include "common/error.h"

namespace tierlog {

// The switch has no default, so a compiler that checks enum switches can point out an enumerator
// added without a text here.
const char* ErrorMeaning(ErrorCode code) {
  switch (code) {
    case ErrorCode::kIllegalFunctionCall: return "illegal function call";
    case ErrorCode::kOverflow: return "overflow";
    case ErrorCode::kOutOfMemory: return "out of memory";
    case ErrorCode::kDivisionByZero: return "division by zero";
    case ErrorCode::kOutOfStringSpace: return "out of string space";
    case ErrorCode::kBadFileNameOrNumber: return "bad file name or number";
    case ErrorCode::kFileNotFound: return "file not found";
    case ErrorCode::kFileAlreadyOpen: return "file already open";
    case ErrorCode::kDeviceIoError: return "device I/O error";
    case ErrorCode::kDiskFull: return "disk full";
    case ErrorCode::kInputPastEndOfFile: return "input past end of file";
    case ErrorCode::kBadFileName: return "bad file name";
    case ErrorCode::kTooManyFiles: return "too many files";
    case ErrorCode::kDeviceUnavailable: return "device unavailable";
    case ErrorCode::kPermissionDenied: return "permission denied";
    case ErrorCode::kDiskNotReady: return "disk not ready";
    case ErrorCode::kDiskMediaError: return "disk-media error";
    case ErrorCode::kPathFileAccessError: return "path/file access error";
    case ErrorCode::kPathNotFound: return "path not found";
  }
  // Reached only by a number outside the enumerators, cast to ErrorCode: 99 gives "error", and
  // ErrorWords then gives "error 99 (error)".
  return "error";
}

std::string ErrorWords(ErrorCode code) {
  // An enum class has no implicit conversion to int, so to_string needs the cast.
  return "error " + std::to_string(static_cast<int>(code)) + " (" + ErrorMeaning(code) + ")";
}

// Hands back a string literal, so nothing here can throw, and the pointer stays valid after the
// exception is destroyed.
const char* Error::what() const noexcept { return ErrorMeaning(code_); }

void Raise(ErrorCode code) { throw Error(code); }

}  // namespace tierlog
