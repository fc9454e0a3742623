#include "run/error_log.h"

#include <gtest/gtest.h>

#include <string>

#include "support/expect_error.h"
#include "support/memory_environment.h"

namespace tierlog {
namespace {

using test::ExpectError;
using test::MemoryEnvironment;

constexpr DateTime kWhen{1991, 10, 5, 7, 3, 9};
constexpr std::string_view kLine = "10-05-1991 07:03:09 Aborting - Caller file(s) not found\r\n";

TEST(ErrorLog, LineBodiesKeepTheirBlanks) {
  DateTime when = kWhen;
  EXPECT_EQ(ErrorLogLine(when, NotFoundBody("C:\\PCB\\CALLER2")),
            "10-05-1991 07:03:09  53  File not found: C:\\PCB\\CALLER2\r\n");
  EXPECT_EQ(ErrorLogLine(when, TerminalErrorBody(62, "")),
            "10-05-1991 07:03:09  62  Terminal Error \r\n");
  EXPECT_EQ(ErrorLogLine(when, TerminalErrorBody(5, "A:")),
            "10-05-1991 07:03:09  5  Terminal Error A:\r\n");
  EXPECT_EQ(ErrorLogLine(when, kAbortBody),
            "10-05-1991 07:03:09 Aborting - Caller file(s) not found\r\n");
  EXPECT_EQ(ErrorLogLine(when, ConfigurationErrorBody("TIERLOG.CFG")),
            "10-05-1991 07:03:09 Configuration Error in: TIERLOG.CFG\r\n");
}

TEST(ErrorLog, LineGoesAtTheEndOrInPlaceOfAMarkInTheLast128Bytes) {
  const std::string old_lines(200, 'x');
  struct Case {
    std::string_view what;
    std::string before;
    std::string kept;  // what stays of `before` in front of the new line
  };
  const Case kCases[] = {
      {"empty log", "", ""},
      {"no mark", "old\r\n", "old\r\n"},
      {"mark at the end", "old\r\n\x1a", "old\r\n"},
      {"bytes after the mark go too", "old\r\n\x1ajunk", "old\r\n"},
      {"the first of two marks",
       "a\x1a"
       "b\x1a",
       "a"},
      {"mark 128 bytes from the end", "\x1a" + std::string(127, 'y'), ""},
      {"mark further back stays", "\x1a" + old_lines, "\x1a" + old_lines},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    MemoryEnvironment env;
    if (!c.before.empty()) env.SetFile("TIERLOG.ERR", c.before);
    AppendErrorLogLine(env.Files(), "TIERLOG.ERR", kWhen, kAbortBody);
    EXPECT_EQ(env.Contents("TIERLOG.ERR"), c.kept + std::string(kLine));
    EXPECT_EQ(env.native.calls.back(), "close TIERLOG.ERR");
  }
}

TEST(ErrorLog, LineThatDoesNotFitLeavesTheLogAsItWas) {
  // The disk has room for all but the last byte of the line, a cut at a mark
  // freeing the bytes it cuts: none of the line stays, and a log that the
  // line was to begin is not left behind empty.
  struct Case {
    std::string before;  // empty: no log yet
    size_t room;
  };
  const Case kCases[] = {
      {"", kLine.size() - 1},
      {"old\r\n", kLine.size() - 1},
      {"old\r\n\x1a", kLine.size() - 2},
      {"old\r\n\x1atail", kLine.size() - 6},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.before);
    MemoryEnvironment env;
    if (!c.before.empty()) env.SetFile("TIERLOG.ERR", c.before);
    env.native.room = c.room;
    ExpectError(61, [&] { AppendErrorLogLine(env.Files(), "TIERLOG.ERR", kWhen, kAbortBody); });
    if (c.before.empty()) {
      EXPECT_FALSE(env.Contents("TIERLOG.ERR"));
    } else {
      EXPECT_EQ(env.Contents("TIERLOG.ERR"), c.before);
    }
  }
}

}  // namespace
}  // namespace tierlog
