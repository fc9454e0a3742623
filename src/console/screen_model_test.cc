/*
 * Checks the screen model by itself, reading rows and cursor back after each operation. The tests
 * go from the blank start through writing, clamping and clearing to wrapping and scrolling.
 * Several build on the state left by their earlier steps, so the order of statements within a test
 * matters. Rows are compared at their full 80 bytes, which also catches stray bytes beside the
 * text.
 */
#include "console/screen_model.h"

#include <gtest/gtest.h>

#include <string>

namespace tierlog {
namespace {

std::string Blanks(size_t n) { return std::string(n, ' '); }

// `text` at `column` of an otherwise blank 80-column row.
std::string RowWith(int column, std::string_view text) {
  std::string row = Blanks(80);
  // Replaces as many blanks as the text is long, so the row keeps its 80 bytes as long as the text
  // ends by column 80.
  row.replace(static_cast<size_t>(column - 1), text.size(), text);
  return row;
}

TEST(ScreenModel, StartsBlankAndUnwritten) {
  ScreenModel screen;
  EXPECT_FALSE(screen.ever_written());
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(screen.Row(row), Blanks(80));
  EXPECT_EQ(screen.Row(0), "");
  EXPECT_EQ(screen.Row(26), "");
  EXPECT_EQ(screen.cursor_row(), 1);
  EXPECT_EQ(screen.cursor_column(), 1);
}

TEST(ScreenModel, WriteLineKeepsTheRestOfTheRowAndMovesToTheNextRow) {
  ScreenModel screen;
  screen.WriteLine("abcdefghij");
  EXPECT_EQ(screen.cursor_row(), 2);
  EXPECT_EQ(screen.cursor_column(), 1);
  screen.Locate(1, 3);
  screen.WriteLine("XY");
  // Only columns 3 and 4 change; the old text on both sides stays because WriteLine does not clear
  // the row.
  EXPECT_EQ(screen.Row(1), RowWith(1, "abXYefghij"));
  EXPECT_EQ(screen.last_row_written(), 1);
  screen.LocateColumn(70);
  EXPECT_EQ(screen.cursor_row(), 2);
  screen.WriteLine(std::string_view("\0\x1b", 2));  // bytes are kept as written
  EXPECT_EQ(screen.Row(2), RowWith(70, std::string_view("\0\x1b", 2)));
  EXPECT_TRUE(screen.ever_written());
}

TEST(ScreenModel, PositionsAreClampedToTheScreen) {
  struct Case {
    int row, column, expected_row, expected_column;
  };
  constexpr Case kCases[] = {
      {0, 0, 1, 1}, {-5, 90, 1, 80}, {26, 81, 25, 80}, {17, 15, 17, 15}, {25, 80, 25, 80},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.row << "," << c.column);
    ScreenModel screen;
    screen.Locate(c.row, c.column);
    EXPECT_EQ(screen.cursor_row(), c.expected_row);
    EXPECT_EQ(screen.cursor_column(), c.expected_column);
  }
}

TEST(ScreenModel, ClearBlanksEverythingAndHomesTheCursor) {
  ScreenModel screen;
  // Moves away from the home position first, so that the cursor and last-row checks after Clear
  // can fail.
  screen.Locate(20, 5);
  screen.WriteLine("text");
  screen.Clear();
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(screen.Row(row), Blanks(80));
  EXPECT_EQ(screen.cursor_row(), 1);
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_EQ(screen.last_row_written(), 0);
}

TEST(ScreenModel, LongLinesWrapOntoTheNextRow) {
  ScreenModel screen;
  screen.Locate(3, 71);
  screen.WriteLine("0123456789ABCDEF");  // ten columns left on row 3
  EXPECT_EQ(screen.Row(3), RowWith(71, "0123456789"));
  EXPECT_EQ(screen.Row(4), RowWith(1, "ABCDEF"));
  EXPECT_EQ(screen.cursor_row(), 5);
  EXPECT_EQ(screen.last_row_written(), 4);

  // A text that ends exactly at column 80 takes one row, not two.
  screen.Locate(10, 1);
  screen.WriteLine(std::string(80, 'x'));
  EXPECT_EQ(screen.cursor_row(), 11);
  screen.WriteLine(std::string(160, 'y'));
  // The 160 bytes fill rows 11 and 12 exactly, and the cursor stops on row 13 without an extra
  // empty row.
  EXPECT_EQ(screen.Row(11), std::string(80, 'y'));
  EXPECT_EQ(screen.Row(12), std::string(80, 'y'));
  EXPECT_EQ(screen.cursor_row(), 13);
}

TEST(ScreenModel, WritingBelowTheLastRowScrollsByOneRow) {
  ScreenModel screen;
  for (int row = 1; row <= 25; ++row) screen.WriteLine("row " + std::to_string(row));
  // The last row written does not scroll by itself.
  EXPECT_EQ(screen.Row(1), RowWith(1, "row 1"));
  EXPECT_EQ(screen.cursor_row(), 26);
  EXPECT_EQ(screen.last_row_written(), 25);
  // The cursor already stands on row 26, so this write scrolls first and then lands on row 25.
  screen.WriteLine("row 26");
  EXPECT_EQ(screen.Row(1), RowWith(1, "row 2"));
  EXPECT_EQ(screen.Row(24), RowWith(1, "row 25"));
  EXPECT_EQ(screen.Row(25), RowWith(1, "row 26"));
  EXPECT_EQ(screen.cursor_row(), 26);
  // A wrapped line on the last row scrolls for each row it needs.
  screen.Locate(25, 75);
  // Columns 75 to 80 take abcdef. The remaining ghij needs a new row, so the screen scrolls, the
  // first part moves up to row 24 and the rest goes on row 25.
  screen.WriteLine("abcdefghij");
  EXPECT_EQ(screen.Row(24), RowWith(1, "row 26").replace(74, 6, "abcdef"));
  EXPECT_EQ(screen.Row(25), RowWith(1, "ghij"));
  EXPECT_EQ(screen.Row(1), RowWith(1, "row 3"));
  EXPECT_EQ(screen.last_row_written(), 25);
}

TEST(ScreenModel, HugeLineLeavesItsLastRowsOnScreen) {
  ScreenModel screen;
  std::string text;
  for (int i = 0; i < 100; ++i) text += std::string(80, static_cast<char>('A' + i % 26));
  screen.WriteLine(text);
  for (int row = 1; row <= 25; ++row) {
    SCOPED_TRACE(row);
    // Of the 100 rows written, those with i from 75 to 99 remain, so screen row r shows i = 74 +
    // r. Row 1 has 75 % 26 = 23, the letter X, and row 25 has 99 % 26 = 21, the letter V.
    EXPECT_EQ(screen.Row(row), std::string(80, static_cast<char>('A' + (74 + row) % 26)));
  }
  EXPECT_EQ(screen.cursor_row(), 26);
}

}  // namespace
}  // namespace tierlog
