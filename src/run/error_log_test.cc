#include "run/error_log.h"

#include <gtest/gtest.h>

#include <string>

#include "support/expect_error.h"
#include "support/memory_environment.h"

namespace tierlog {
namespace {

using test::ExpectError;
using test::MemoryEnvironment;

// The month differs from the day and four fields have one digit, so a swapped order or a lost
// leading zero shows in the stamp.
constexpr DateTime kWhen{1991, 10, 5, 7, 3, 9};
constexpr std::string_view kLine = "10-05-1991 07:03:09 Aborting - Caller file(s) not found\r\n";

TEST(ErrorLog, LineBodiesKeepTheirBlanks) {
  DateTime when = kWhen;
  // Two blanks precede 53: one ends the stamp, the other comes from PlainNumber().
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

// The error log `before` after one line is appended, on the system file
// system over native calls in memory.
std::string Appended(const std::string& before) {
  MemoryEnvironment env;
  if (!before.empty()) env.SetFile("TIERLOG.ERR", before);
  AppendErrorLogLine(env.Files(), "TIERLOG.ERR", kWhen, kAbortBody);
  EXPECT_EQ(env.native.calls.back(), "close TIERLOG.ERR");
  return env.Contents("TIERLOG.ERR").value_or("(none)");
}

TEST(ErrorLog, LineGoesAtTheEndOnALineOfItsOwnWithoutEndOfFilePadding) {
  const std::string old_lines(200, 'x');
  // A mark at offset 510: the kept text after it is moved across a sector.
  const std::string near_sector_end = std::string(508, 'z') + "\r\n";
  struct Case {
    std::string_view what;
    std::string before;
    std::string kept;  // what stays of `before` in front of the new line
  };
  const Case kCases[] = {
      {"empty log", "", ""},
      {"no mark", "old\r\n", "old\r\n"},
      {"a fragment gets its line end", "01-01-2027 00:00:00 OLD\r\n01-01-20",
       "01-01-2027 00:00:00 OLD\r\n01-01-20\r\n"},
      {"mark at the end", "old\r\n\x1a", "old\r\n"},
      {"padding of marks and NULs goes", std::string("old\r\n\x1a\0\x1a\0", 9), "old\r\n"},
      {"a fragment in front of the mark", "old\r\nfrag\x1a", "old\r\nfrag\r\n"},
      {"text after the mark stays", "L1\r\n\x1aSHELL\r\n", "L1\r\nSHELL\r\n"},
      {"text after the mark without a line end", "old\r\n\x1ajunk", "old\r\njunk\r\n"},
      {"every mark in the window goes, NULs stay",
       std::string("a\x1a\x1a"
                   "b\0\x1a\r\n",
                   8),
       std::string("ab\0\r\n", 5)},
      {"mark 128 bytes from the end", "\x1a" + std::string(127, 'y'),
       std::string(127, 'y') + "\r\n"},
      {"mark 128 bytes from the end after a whole line", "old\r\n\x1a" + std::string(127, '\x1a'),
       "old\r\n"},
      {"mark further back stays", "\x1a" + old_lines, "\x1a" + old_lines + "\r\n"},
      {"text moved across a sector", near_sector_end + "\x1aSHELL\r\n",
       near_sector_end + "SHELL\r\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Appended(c.before), c.kept + std::string(kLine));
  }
}

TEST(ErrorLog, LineThatDoesNotFitLeavesTheLogsTextAsItWas) {
  // The disk has room for all but the last byte of the line, a cut at a mark
  // freeing the bytes it cuts: none of the line stays, and a log that the
  // line was to begin is not left behind empty. Text after a mark stays
  // without the mark, which goes before the line is written.
  struct Case {
    std::string before;  // empty: no log yet
    size_t room;
    std::string after;
  };
  const Case kCases[] = {
      {"", kLine.size() - 1, ""},
      {"old\r\n", kLine.size() - 1, "old\r\n"},
      {"old\r\n\x1a", kLine.size() - 2, "old\r\n\x1a"},
      {"old\r\nfrag", kLine.size() + 1, "old\r\nfrag"},
      {"old\r\n\x1atail\r\n", kLine.size() - 2, "old\r\ntail\r\n"},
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
      EXPECT_EQ(env.Contents("TIERLOG.ERR"), c.after);
    }
  }
}

}  // namespace
}  // namespace tierlog
