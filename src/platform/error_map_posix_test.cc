// The errno translation table, row by row.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/error_map.h"

namespace tierlog {
namespace {

using Op = FileOperation;

// Checks the errno translation by running a table of cases through ErrorCodeForErrno. A row holds
// the errno, the operation, the directory flag and the number expected back. One test walks the
// table, so a new case needs only a new row.
struct Case {
  int error_number;
  Op operation;
  // Changes the result only for ENOENT on an open for reading: 53 when false, 76 when true. The
  // ENOENT rows for writing expect 76 with either value.
  bool directory_missing;
  // A plain number, so the rows also pin the values of the ErrorCode enumerators.
  int expected;
};

// The same errno can appear under several operations because the fallback differs. ELOOP has no
// case of its own: an open for reading turns the device error into 53, while a directory change
// keeps 57. ENOSPC is 61 on a write but 57 on a read, where the errno is not looked at.
constexpr Case kCases[] = {
    // Opening for reading.
    {ENOENT, Op::kOpenForReading, false, 53},
    {ENOENT, Op::kOpenForReading, true, 76},
    {ENOTDIR, Op::kOpenForReading, false, 76},
    {EACCES, Op::kOpenForReading, false, 75},
    {EPERM, Op::kOpenForReading, false, 75},
    {EISDIR, Op::kOpenForReading, false, 75},
    {EROFS, Op::kOpenForReading, false, 75},
    {ENAMETOOLONG, Op::kOpenForReading, false, 64},
    {EMFILE, Op::kOpenForReading, false, 67},
    {ENFILE, Op::kOpenForReading, false, 67},
    {ELOOP, Op::kOpenForReading, false, 53},
    {ENXIO, Op::kOpenForReading, false, 53},
    {EIO, Op::kOpenForReading, false, 53},
    // Creating, truncating, opening for reading and writing.
    {ENOENT, Op::kOpenForWriting, false, 76},
    {ENOENT, Op::kOpenForWriting, true, 76},
    {ENOTDIR, Op::kOpenForWriting, false, 76},
    {EACCES, Op::kOpenForWriting, false, 75},
    {EPERM, Op::kOpenForWriting, false, 75},
    {EISDIR, Op::kOpenForWriting, false, 75},
    {EROFS, Op::kOpenForWriting, false, 75},
    {ENAMETOOLONG, Op::kOpenForWriting, false, 64},
    {EMFILE, Op::kOpenForWriting, false, 67},
    {ENFILE, Op::kOpenForWriting, false, 67},
    {ENOSPC, Op::kOpenForWriting, false, 61},
    {EDQUOT, Op::kOpenForWriting, false, 61},
    {ETXTBSY, Op::kOpenForWriting, false, 57},
    {EIO, Op::kOpenForWriting, false, 57},
    // Writing, truncating, closing.
    {ENOSPC, Op::kWrite, false, 61},
    {EDQUOT, Op::kWrite, false, 61},
    {EIO, Op::kWrite, false, 57},
    {EBADF, Op::kWrite, false, 57},
    {EFBIG, Op::kWrite, false, 57},
    // Changing the current directory: a name that is no directory is 76.
    {ENOENT, Op::kChangeDirectory, false, 76},
    {ENOTDIR, Op::kChangeDirectory, false, 76},
    {EACCES, Op::kChangeDirectory, false, 75},
    {ENAMETOOLONG, Op::kChangeDirectory, false, 64},
    {ELOOP, Op::kChangeDirectory, false, 57},
    {EIO, Op::kChangeDirectory, false, 57},
    // Reading.
    {EIO, Op::kRead, false, 57},
    {EISDIR, Op::kRead, false, 57},
    {ENOSPC, Op::kRead, false, 57},
};

TEST(ErrorMapPosix, MapsEachErrnoByOperation) {
  for (const Case& c : kCases) {
    // Names the failing row in the output, as the expectation below is the same line for all of
    // them.
    SCOPED_TRACE(testing::Message()
                 << "errno " << c.error_number << " operation " << static_cast<int>(c.operation)
                 << " directory missing " << c.directory_missing);
    // EXPECT_EQ does not end the test, so one run reports every row that fails.
    EXPECT_EQ(static_cast<int>(ErrorCodeForErrno(c.error_number, c.operation, c.directory_missing)),
              c.expected);
  }
}

}  // namespace
}  // namespace tierlog
