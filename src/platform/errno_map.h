// Maps the system's error codes (errno) to the program's error numbers, by the
// kind of file operation that failed.
#pragma once

#include "common/error.h"
#include "platform/file_operation.h"

namespace tierlog {

// The error number for `error_number` (an errno value) raised by `operation`.
// `directory_missing` matters only for ENOENT on an open for reading: true when
// the directory the name lies in does not exist (76), false when only the file
// is missing (53). An empty name (52) is checked before any system call and
// has no errno of its own.
ErrorCode ErrorCodeForErrno(int error_number, FileOperation operation,
                            bool directory_missing = false);

}  // namespace tierlog
