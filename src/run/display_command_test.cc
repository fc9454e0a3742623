#include "run/display_command.h"

#include <gtest/gtest.h>

#include <string>

#include "common/error.h"
#include "support/memory_environment.h"

namespace tierlog {
namespace {

using test::MemoryEnvironment;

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
  MemoryEnvironment env;
  // A Ctrl-Z ends the text; NULs are dropped.
  env.SetFile("BLT1", std::string("@X0Ea\0b\r\n\x1aignored", 18));
  Streams plain;
  EXPECT_EQ(ViewDisplayFile("BLT1", env.Files(), false, plain.Output()), 0);
  EXPECT_EQ(plain.out, "ab\n");
  EXPECT_EQ(plain.err, "");
  Streams terminal;
  EXPECT_EQ(ViewDisplayFile("BLT1", env.Files(), true, terminal.Output()), 0);
  EXPECT_EQ(terminal.out, "\x1b[0;93;40mab\x1b[0m\r\n");
}

TEST(DisplayCommand, HtmlTitleFallsBackToTheFileName) {
  MemoryEnvironment env;
  env.SetFile("BOARD\\BLT1", "@X0E\r\n");
  env.SetFile("BOARD/BLT2", "");
  for (std::string_view name : {"BOARD\\BLT1", "BOARD/BLT2"}) {
    SCOPED_TRACE(name);
    Streams streams;
    EXPECT_EQ(WriteDisplayFileHtml(name, env.Files(), streams.Output()), 0);
    std::string title = "<title>" + std::string(name.substr(6)) + "</title>";
    EXPECT_NE(streams.out.find(title), std::string::npos) << streams.out;
  }
}

TEST(DisplayCommand, FailuresGetOneLineAndStatus2) {
  MemoryEnvironment missing;
  MemoryEnvironment denied;
  denied.SetFile("X", "text");
  test::NativeFault refused;
  refused.call = "open";
  refused.error = ErrorCode::kPermissionDenied;
  refused.persists = true;
  denied.native.Inject(refused);
  MemoryEnvironment present;
  present.SetFile("X", "text");
  struct Case {
    const char* what;
    FileSystem* files;
    std::string_view name;
    bool out_fails;
    std::string err;
  };
  const Case cases[] = {
      {"missing", missing.Files(), "GONE.RPT", false,
       "tierlog: \"GONE.RPT\": error 53 (file not found)\n"},
      // The name's bytes are shown as glyphs, never as control codes.
      {"missing, odd name", missing.Files(), "A\x1b[2J\nB", false,
       "tierlog: \"A\u2190[2J\u25d9B\": error 53 (file not found)\n"},
      {"unreadable", denied.Files(), "X", false, "tierlog: \"X\": error 70 (permission denied)\n"},
      {"stdout fails", present.Files(), "X", true,
       "tierlog: standard output could not be written\n"},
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
