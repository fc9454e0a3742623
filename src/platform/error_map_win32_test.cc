// The Windows error translation table, row by row.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/error_map.h"

namespace tierlog {
namespace {

using Op = FileOperation;

struct Case {
  DWORD code;
  Op operation;
  int expected;
};

constexpr Case kCases[] = {
    // Opening for reading: a missing file lets the run go on, and so does
    // every refusal without a number of its own.
    {ERROR_FILE_NOT_FOUND, Op::kOpenForReading, 53},
    {ERROR_PATH_NOT_FOUND, Op::kOpenForReading, 76},
    {ERROR_ACCESS_DENIED, Op::kOpenForReading, 75},
    {ERROR_SHARING_VIOLATION, Op::kOpenForReading, 70},
    {ERROR_LOCK_VIOLATION, Op::kOpenForReading, 70},
    {ERROR_INVALID_NAME, Op::kOpenForReading, 64},
    {ERROR_FILENAME_EXCED_RANGE, Op::kOpenForReading, 64},
    {ERROR_TOO_MANY_OPEN_FILES, Op::kOpenForReading, 67},
    {ERROR_INVALID_DRIVE, Op::kOpenForReading, 68},
    {ERROR_BAD_NETPATH, Op::kOpenForReading, 68},
    {ERROR_NOT_READY, Op::kOpenForReading, 71},
    {ERROR_CRC, Op::kOpenForReading, 72},
    {ERROR_INVALID_PARAMETER, Op::kOpenForReading, 53},
    {ERROR_NOT_SUPPORTED, Op::kOpenForReading, 53},
    // Creating, truncating, opening for reading and writing.
    {ERROR_FILE_NOT_FOUND, Op::kOpenForWriting, 76},
    {ERROR_PATH_NOT_FOUND, Op::kOpenForWriting, 76},
    {ERROR_ACCESS_DENIED, Op::kOpenForWriting, 75},
    {ERROR_SHARING_VIOLATION, Op::kOpenForWriting, 70},
    {ERROR_WRITE_PROTECT, Op::kOpenForWriting, 72},
    {ERROR_DISK_FULL, Op::kOpenForWriting, 61},
    {ERROR_BAD_PATHNAME, Op::kOpenForWriting, 64},
    {ERROR_NO_MEDIA_IN_DRIVE, Op::kOpenForWriting, 71},
    {ERROR_NOT_ENOUGH_MEMORY, Op::kOpenForWriting, 7},
    {ERROR_INVALID_PARAMETER, Op::kOpenForWriting, 57},
    // Changing the current directory: a name that is no directory is 76.
    {ERROR_FILE_NOT_FOUND, Op::kChangeDirectory, 76},
    {ERROR_PATH_NOT_FOUND, Op::kChangeDirectory, 76},
    {ERROR_DIRECTORY, Op::kChangeDirectory, 76},
    {ERROR_ACCESS_DENIED, Op::kChangeDirectory, 75},
    {ERROR_INVALID_DRIVE, Op::kChangeDirectory, 68},
    {ERROR_GEN_FAILURE, Op::kChangeDirectory, 57},
    // Reading.
    {ERROR_READ_FAULT, Op::kRead, 72},
    {ERROR_LOCK_VIOLATION, Op::kRead, 70},
    {ERROR_NETNAME_DELETED, Op::kRead, 68},
    {ERROR_NOT_READY, Op::kRead, 71},
    {ERROR_GEN_FAILURE, Op::kRead, 57},
    {ERROR_INVALID_HANDLE, Op::kRead, 57},
    // Writing, truncating, closing.
    {ERROR_DISK_FULL, Op::kWrite, 61},
    {ERROR_HANDLE_DISK_FULL, Op::kWrite, 61},
    {1295, Op::kWrite, 61},  // the disk quota is used up
    {ERROR_WRITE_FAULT, Op::kWrite, 72},
    {ERROR_LOCK_VIOLATION, Op::kWrite, 70},
    {ERROR_IO_DEVICE, Op::kWrite, 57},
};

TEST(ErrorMapWin32, MapsEachCodeByOperation) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << "code " << c.code << " operation " << static_cast<int>(c.operation));
    EXPECT_EQ(static_cast<int>(ErrorCodeForWindowsError(c.code, c.operation)), c.expected);
  }
}

}  // namespace
}  // namespace tierlog
