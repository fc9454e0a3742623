#include "run/display_command.h"

#include <gtest/gtest.h>

#include <string>

#include "common/error.h"
#include "support/memory_file_system.h"

namespace tierlog {
namespace {

using test::MemoryFileSystem;

// Collects what a display command writes; stdout can be made to fail.
struct Streams {
  std::string out;
  std::string err;
  bool out_fails = false;

  DisplayOutput Output() {
    return {[this](std::string_view bytes) {
              if (out_fails) return false;
              out += bytes;
              return true;
            },
            [this](std::string_view bytes) { err += bytes; }};
  }
};

TEST(DisplayCommand, ViewReadsTheFileAsTextIsRead) {
  MemoryFileSystem files;
  // A Ctrl-Z ends the text; NULs are dropped.
  files.files["BLT1"] = std::string("@X0Ea\0b\r\n\x1aignored", 18);
  Streams plain;
  EXPECT_EQ(ViewDisplayFile("BLT1", &files, false, plain.Output()), 0);
  EXPECT_EQ(plain.out, "ab\n");
  EXPECT_EQ(plain.err, "");
  Streams terminal;
  EXPECT_EQ(ViewDisplayFile("BLT1", &files, true, terminal.Output()), 0);
  EXPECT_EQ(terminal.out, "\x1b[0;93;40mab\x1b[0m\r\n");
}

TEST(DisplayCommand, HtmlTitleFallsBackToTheFileName) {
  MemoryFileSystem files;
  files.files["BOARD\\BLT1"] = "@X0E\r\n";
  files.files["BOARD/BLT2"] = "";
  for (std::string_view name : {"BOARD\\BLT1", "BOARD/BLT2"}) {
    SCOPED_TRACE(name);
    Streams streams;
    EXPECT_EQ(WriteDisplayFileHtml(name, &files, streams.Output()), 0);
    std::string title = "<title>" + std::string(name.substr(6)) + "</title>";
    EXPECT_NE(streams.out.find(title), std::string::npos) << streams.out;
  }
}

// Fails every open with one error.
class FailingFileSystem : public MemoryFileSystem {
 public:
  explicit FailingFileSystem(ErrorCode code) : code_(code) {}
  std::unique_ptr<InputFile> OpenForReading(std::string_view, ReadMode) override { Raise(code_); }

 private:
  ErrorCode code_;
};

TEST(DisplayCommand, FailuresGetOneLineAndStatus2) {
  MemoryFileSystem missing;
  FailingFileSystem denied(ErrorCode::kPermissionDenied);
  MemoryFileSystem present;
  present.files["X"] = "text";
  struct Case {
    const char* what;
    FileSystem* files;
    std::string_view name;
    bool out_fails;
    std::string err;
  };
  const Case cases[] = {
      {"missing", &missing, "GONE.RPT", false, "tierlog: GONE.RPT: error 53 (file not found)\n"},
      // The name's bytes are shown as glyphs, never as control codes.
      {"missing, odd name", &missing, "A\x1b[2J\nB", false,
       "tierlog: A\u2190[2J\u25d9B: error 53 (file not found)\n"},
      {"unreadable", &denied, "X", false, "tierlog: X: error 70 (permission denied)\n"},
      {"stdout fails", &present, "X", true, "tierlog: standard output could not be written\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool html : {false, true}) {
      Streams streams;
      streams.out_fails = c.out_fails;
      int status = html ? WriteDisplayFileHtml(c.name, c.files, streams.Output())
                        : ViewDisplayFile(c.name, c.files, true, streams.Output());
      EXPECT_EQ(status, kDisplayCommandFailed);
      EXPECT_EQ(streams.err, c.err);
      EXPECT_EQ(streams.out, "");
    }
  }
}

}  // namespace
}  // namespace tierlog
