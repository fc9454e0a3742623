// Standard output and error on Windows when they are not a console.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/terminal.h"
#include "support/scoped_temp_dir.h"

namespace tierlog {
namespace {

using test::ScopedTempDir;

// Points the standard handle `which` at a new file while it lives.
class RedirectedHandle {
 public:
  // The old handle is saved before SetStdHandle replaces it, since the destructor needs it to undo
  // the redirection.
  RedirectedHandle(DWORD which, const std::string& path)
      : which_(which), previous_(::GetStdHandle(which)) {
    // CREATE_ALWAYS starts from an empty file. If the open fails, INVALID_HANDLE_VALUE becomes the
    // standard handle and the destructor skips the close.
    file_ = ::CreateFileW(std::filesystem::path(path).wstring().c_str(), GENERIC_WRITE,
                          FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ::SetStdHandle(which_, file_);
  }
  // The old handle goes back first, so the standard handle never names a closed file.
  ~RedirectedHandle() {
    ::SetStdHandle(which_, previous_);
    if (file_ != INVALID_HANDLE_VALUE) ::CloseHandle(file_);
  }
  // A copy would restore and close the same handle a second time.
  RedirectedHandle(const RedirectedHandle&) = delete;
  RedirectedHandle& operator=(const RedirectedHandle&) = delete;

 private:
  DWORD which_;
  HANDLE previous_;
  HANDLE file_;
};

TEST(TerminalWin32, RedirectedOutputIsNoTerminalAndGetsCrLfLineEnds) {
  ScopedTempDir dir;
  {
    // The inner block closes both files before they are read below, while dir outlives them.
    RedirectedHandle out(STD_OUTPUT_HANDLE, dir.File("out"));
    RedirectedHandle err(STD_ERROR_HANDLE, dir.File("err"));
    EXPECT_FALSE(StdoutIsTerminal());
    WriteToStdout("Caller Log \xe2\x94\x80\n\nrow 3\n");
    WriteToStdout("no line end");
    WriteToStderr("tierlog: a\n");
  }
  EXPECT_EQ(dir.Read("out"), "Caller Log \xe2\x94\x80\r\n\r\nrow 3\r\nno line end");
  EXPECT_EQ(dir.Read("err"), "tierlog: a\r\n");
}

TEST(TerminalWin32, BytesReachAFileUnchanged) {
  ScopedTempDir dir;
  {
    RedirectedHandle out(STD_OUTPUT_HANDLE, dir.File("out"));
    RedirectedHandle err(STD_ERROR_HANDLE, dir.File("err"));
    // With WriteToStdout each "\r\n" here would become "\r\r\n".
    EXPECT_TRUE(WriteBytesToStdout("report\r\nlone\nfeed\r\n\x0c\xb3"));
    WriteBytesToStderr("10-15-1991 19:20:00  53  File not found: CALLER1\r\n");
  }
  EXPECT_EQ(dir.Read("out"), "report\r\nlone\nfeed\r\n\x0c\xb3");
  EXPECT_EQ(dir.Read("err"), "10-15-1991 19:20:00  53  File not found: CALLER1\r\n");
}

TEST(TerminalWin32, NoStandardHandleIsQuiet) {
  HANDLE previous = ::GetStdHandle(STD_OUTPUT_HANDLE);
  ::SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
  // EXPECT rather than ASSERT, so that a failure still reaches the line that restores the handle.
  EXPECT_FALSE(StdoutIsTerminal());
  WriteToStdout("dropped\n");
  ::SetStdHandle(STD_OUTPUT_HANDLE, previous);
}

}  // namespace
}  // namespace tierlog
