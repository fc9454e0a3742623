/*
 * Checks the text of error-log lines and where an append puts them. The first test compares whole
 * formatted lines; the other two run the append on an in-memory log and compare its full contents
 * afterwards, once where the line fits and once where it does not.
 */
#include "run/error_log.h"

#include <gtest/gtest.h>

#include <string>

#include "support/expect_error.h"
#include "support/memory_file_system.h"

namespace tierlog {
namespace {

using test::ExpectError;
using test::MemoryFileSystem;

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

TEST(ErrorLog, LineGoesAtTheEndOrInPlaceOfAMarkInTheLast128Bytes) {
  const std::string old_lines(200, 'x');
  struct Case {
    std::string_view what;
    std::string before;
    std::string kept;  // what stays of `before` in front of the new line
  };
  // The window's edge: 1 + 127 bytes start the look at offset 0, on the mark; 1 + 200 start it at
  // 73, past the mark.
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
    MemoryFileSystem files;
    // With an empty `before` no log exists, so the append has to create it.
    if (!c.before.empty()) files.files["TIERLOG.ERR"] = c.before;
    AppendErrorLogLine(&files, "TIERLOG.ERR", kWhen, kAbortBody);
    EXPECT_EQ(files.files["TIERLOG.ERR"], c.kept + std::string(kLine));
    EXPECT_EQ(files.opens, files.closes);
  }
}

TEST(ErrorLog, LineThatDoesNotFitLeavesTheLogAsItWas) {
  for (std::string before : {"old\r\n", "old\r\n\x1a", "old\r\n\x1atail"}) {
    SCOPED_TRACE(before);
    MemoryFileSystem files;
    files.files["TIERLOG.ERR"] = before;
    // Once cut, each log has 56 bytes free for a 57-byte line. With "tail", 51 are free and the
    // cut adds 5.
    files.room = kLine.size() - 1 - (before.size() - 5);  // the cut frees the mark's bytes
    ExpectError(61, [&] { AppendErrorLogLine(&files, "TIERLOG.ERR", kWhen, kAbortBody); });
    // After a cut, this holds only if the mark and what followed it were put back.
    EXPECT_EQ(files.files["TIERLOG.ERR"], before);
  }
}

}  // namespace
}  // namespace tierlog
