// Tests of the system's file system on a scratch directory: the fixture most
// of them share, the names a directory holds, and an open file read to its
// end.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "common/file_system.h"
#include "platform/system_file_system.h"
#include "support/scoped_temp_dir.h"

namespace tierlog::test {

// A scratch directory with a file "plain" (holding "text") and a directory
// "sub", and the system's file system.
class SystemFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("plain", "text");
    dir_.Write("sub/inner", "x");
  }

  ScopedTempDir dir_;
  std::unique_ptr<FileSystem> files_ = NewSystemFileSystem();
};

// The names in `directory` with the case they have on disk.
std::set<std::string> NamesIn(const std::string& directory);

// Whether the names `a` and `b` lead to one file; a test failure when
// either leads nowhere.
bool SameFile(FileSystem* files, const std::string& a, const std::string& b);

// Extends the file `path` beyond 4 GiB, appends a few bytes there and
// expects the length and reads there to see them: sizes and offsets are
// 64-bit.
void ExpectOffsetsBeyondFourGigabytes(FileSystem* files, const std::string& path);

// Reads `file` to its end in small pieces, so that reads are repeated.
std::string ReadAll(InputFile& file);

}  // namespace tierlog::test
