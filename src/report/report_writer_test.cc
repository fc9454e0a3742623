/*
 * Tests the writer against sinks that record what they are given or refuse it. Some tests follow
 * the column counter through the kinds of output and through Tab; others watch when buffered bytes
 * reach the sink, in how many pieces, and that a refused piece is not sent again.
 */
#include "report/report_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "support/byte_sinks.h"
#include "support/expect_error.h"

namespace tierlog {
namespace {

using test::ExpectError;
using test::FailingSink;
using test::RecordingSink;

TEST(ReportWriter, ColumnCounterCountsPrintableBytesAndResetsAtCr) {
  RecordingSink sink;
  ReportWriter writer(&sink);
  writer.Text("@X0F");
  EXPECT_EQ(writer.column_counter(), 4u);
  writer.Text("\f\n\t\x01");
  EXPECT_EQ(writer.column_counter(), 4u);
  writer.Text("\x7f\xe9");
  EXPECT_EQ(writer.column_counter(), 6u);
  writer.Text("ab\rc");
  EXPECT_EQ(writer.column_counter(), 1u);
  writer.LineEnd();
  EXPECT_EQ(writer.column_counter(), 0u);
  writer.Repeat(3, '-');
  writer.Blanks(2);
  writer.Number("###.#", 1);
  writer.Plain(-5);
  // Since the line end: 3 dashes, 2 blanks, 5 for "  1.0" and 3 for "-5 ".
  EXPECT_EQ(writer.column_counter(), 13u);
  writer.Flush();
  // The literal is split after \xe9 because \xe9ab would be read as one hex escape.
  EXPECT_EQ(sink.bytes(),
            "@X0F\f\n\t\x01\x7f\xe9"
            "ab\rc\r\n---    1.0-5 ");
}

TEST(ReportWriter, TabPositionsToTheColumn) {
  struct Case {
    std::string_view before;
    int column;
    std::string_view expected;
  };
  const Case kCases[] = {
      {"", 5, "    "},
      {"abcd", 5, "abcd"},            // already at n - 1: nothing
      {"abcde", 5, "abcde\r\n    "},  // past it: a line end, then n - 1 blanks
      {"ab", 1, "ab\r\n"},
      {"", 0, ""},  // below 1 counts as 1
      {"x", -3, "x\r\n"},
      {"@X0F", 4 + 23, "@X0F                      "},  // 22 blanks after the code
      {"\f", 3, "\f  "},                               // a form feed does not move the counter
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.before) + " TAB " + std::to_string(c.column));
    RecordingSink sink;
    ReportWriter writer(&sink);
    writer.Text(c.before);
    writer.Tab(c.column);
    writer.Flush();
    EXPECT_EQ(sink.bytes(), c.expected);
    // Whatever came before, Tab must leave the counter at column - 1, or at 0 for a column below
    // 1.
    int expected_counter = c.column < 1 ? 0 : c.column - 1;
    EXPECT_EQ(writer.column_counter(), static_cast<size_t>(expected_counter));
  }
}

TEST(ReportWriter, CountsBelowOneWriteNothing) {
  RecordingSink sink;
  ReportWriter writer(&sink);
  writer.Blanks(0);
  writer.Blanks(-4);
  writer.Repeat(-1, '-');
  writer.Flush();
  // Even the explicit Flush makes no write, as the buffer is still empty.
  EXPECT_TRUE(sink.pieces().empty());
  EXPECT_EQ(writer.column_counter(), 0u);
}

TEST(ReportWriter, BuffersSmallWritesUntilFlushed) {
  RecordingSink sink;
  ReportWriter writer(&sink);
  for (int n = 0; n < 100; ++n) writer.Text("x");
  EXPECT_TRUE(sink.pieces().empty());
  writer.Flush();
  ASSERT_EQ(sink.pieces().size(), 1u);
  EXPECT_EQ(sink.pieces()[0], std::string(100, 'x'));
  writer.Flush();
  EXPECT_EQ(sink.pieces().size(), 1u);  // nothing new: no empty write

  // A long report goes out in large pieces without waiting for Flush.
  for (int n = 0; n < 100000; ++n) writer.Number("#######_ _ ", n);
  // Each number takes 9 bytes, so the buffer passes 8192 at the 911th, with 8199 bytes. That makes
  // 109 pieces here and one from before; the wide bounds leave room to change the threshold.
  size_t handed = sink.pieces().size();
  EXPECT_GT(handed, 10u);
  EXPECT_LT(handed, 1000u);
  writer.Flush();
  EXPECT_EQ(sink.bytes().size(), 100u + 100000u * 9u);
}

TEST(ReportWriter, FailedHandOverIsNotOfferedAgain) {
  FailingSink sink;
  ReportWriter writer(&sink);
  writer.Text("abc");
  ExpectError(61, [&] { writer.Flush(); });
  // The buffer was emptied before the sink raised, so this call returns without reaching it.
  writer.Flush();
  EXPECT_EQ(sink.writes(), 1u);
}

}  // namespace
}  // namespace tierlog
