// The 80-by-25 text console on which the run shows its status. Rows and
// columns count from 1. The run draws it through these three operations.
#pragma once

#include <string_view>

namespace tierlog {

class Console {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  virtual ~Console() = default;
  // Blanks the whole screen and puts the cursor at row 1, column 1.
  virtual void Clear() = 0;
  // Puts the cursor at `row`, `column`.
  virtual void Locate(int row, int column) = 0;
  // Puts the cursor at `column` of its current row.
  virtual void LocateColumn(int column) = 0;
  // Writes `text` at the cursor (bytes as they are, never interpreted) and
  // moves the cursor to column 1 of the next row.
  virtual void WriteLine(std::string_view text) = 0;
};

}  // namespace tierlog
