// Maps the system's error codes to the program's error numbers, by the kind
// of file operation that failed. Each system defines its own function, in
// error_map_posix.cc or error_map_win32.cc.
#pragma once

#include <cstdint>

#include "common/error.h"
#include "platform/file_operation.h"

namespace tierlog {

// POSIX: the error number for `error_number` (an errno value) raised by
// `operation`. `directory_missing` matters only for ENOENT on an open for
// reading: true when the directory the name lies in does not exist (76),
// false when only the file is missing (53). An empty name (52) is checked
// before any system call and has no errno of its own.
ErrorCode ErrorCodeForErrno(int error_number, FileOperation operation,
                            bool directory_missing = false);

// Windows: the error number for the Windows error `code` (GetLastError)
// raised by `operation`. A file that is not found is 53 on an open for
// reading (the run goes on without it) and 76 elsewhere; a code that the
// table does not name is 53 on an open for reading and 57 (device I/O error)
// on every other operation.
ErrorCode ErrorCodeForWindowsError(uint32_t code, FileOperation operation);

}  // namespace tierlog
