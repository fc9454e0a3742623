// The one failure type of the program: every failed file, text or arithmetic
// operation raises an Error carrying the system's error number.
#pragma once

#include <exception>
#include <string>

namespace tierlog {

// Error numbers as they appear in TIERLOG.ERR.
enum class ErrorCode : int {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kDivisionByZero = 11,
  kOutOfStringSpace = 14,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kFileAlreadyOpen = 55,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kInputPastEndOfFile = 62,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

class Error : public std::exception {
 public:
  explicit Error(ErrorCode code) : code_(code) {}

  ErrorCode code() const { return code_; }
  int number() const { return static_cast<int>(code_); }
  const char* what() const noexcept override;

 private:
  ErrorCode code_;
};

// The meaning of an error number, as the error table gives it ("path not
// found" for 76). The one place that holds these texts.
const char* ErrorMeaning(ErrorCode code);

// The words every message to the user gives for an error: the number and
// its meaning, "error 76 (path not found)".
std::string ErrorWords(ErrorCode code);

// Throws Error(code). The run's one handler in the driver catches it.
[[noreturn]] void Raise(ErrorCode code);

}  // namespace tierlog
