// The 80-by-25 text screen as a plain model: the bytes of every row and the
// cursor, with the three console operations. Drawing it is someone else's job.
#pragma once

#include <array>
#include <string_view>

#include "console/console.h"

namespace tierlog {

// Rows and columns count from 1. The screen holds bytes exactly as written
// (a NUL stays a NUL); a position nothing was written to holds a blank.
//
// WriteLine writes at the cursor without clearing the rest of the row, then
// puts the cursor at column 1 of the next row. A text that runs past column
// 80 goes on at column 1 of the next row. After the last row has been
// written the cursor may stand one row below the screen, on row 26. The
// screen scrolls up by one row only when something is then written there, so
// a final line on row 25 does not push row 1 off the screen by itself.
class ScreenModel : public Console {
 public:
  ScreenModel();

  void Clear() override;
  // Row and column are clamped to the screen (row 1..25, column 1..80).
  void Locate(int row, int column) override;
  // Column is clamped to 1..80; the cursor row does not change.
  void LocateColumn(int column) override;
  void WriteLine(std::string_view text) override;

  // The 80 bytes of `row` (1..25); empty for a row outside the screen.
  std::string_view Row(int row) const;
  // 1..26: row 26 means below the screen, where the next write scrolls.
  int cursor_row() const { return cursor_row_; }
  int cursor_column() const { return cursor_column_; }
  // The row the last WriteLine ended on (where its last byte went, or its row
  // when the text was empty); 0 when nothing was written since the last Clear.
  int last_row_written() const { return last_row_written_; }
  // True once Clear or WriteLine has been called: the screen has been drawn on.
  bool ever_written() const { return ever_written_; }

 private:
  void ScrollUp();

  std::array<std::array<char, kColumns>, kRows> cells_;
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  int last_row_written_ = 0;
  bool ever_written_ = false;
};

}  // namespace tierlog
