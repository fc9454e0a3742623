// A text console that the live screen is drawn on through calls, 25 rows of
// 80 columns counted from 1: by cursor-control sequences on a terminal, or by
// the system's console calls where a console takes no such sequences.
#pragma once

#include <string_view>

namespace tierlog {

class ConsoleWindow {
 public:
  virtual ~ConsoleWindow() = default;
  // Blanks the 25 rows in the console's own colours; the cursor goes to row
  // 1, column 1.
  virtual void Clear() = 0;
  // Shows `glyphs` (UTF-8 text without control characters, one cell per code
  // point, ending at column 80 at the latest) from `row`, `column` on; where
  // the cursor stands afterwards is not said.
  virtual void Write(int row, int column, std::string_view glyphs) = 0;
  // Puts the cursor at `row` (1..25), `column`; row 26 is column 1 of a new
  // row below the screen, which scrolls the screen up by one row where there
  // is no room below it.
  virtual void PlaceCursor(int row, int column) = 0;
  // Ends a draw: everything drawn since the last one reaches the console.
  virtual void Flush() = 0;
};

}  // namespace tierlog
