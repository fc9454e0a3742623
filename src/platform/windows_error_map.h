// Maps the system's error codes (GetLastError) to the program's error numbers,
// by the kind of file operation that failed.
#pragma once

#include <cstdint>

#include "common/error.h"
#include "platform/file_operation.h"

namespace tierlog {

// The error number for the Windows error `code` raised by `operation`. A file
// that is not found is 53 on an open for reading (the run goes on without it)
// and 76 elsewhere; a code that the table does not name is 53 on an open for
// reading and 57 (device I/O error) on every other operation.
ErrorCode ErrorCodeForWindowsError(uint32_t code, FileOperation operation);

}  // namespace tierlog
