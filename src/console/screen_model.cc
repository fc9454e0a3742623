// The screen model's operations.
#include "console/screen_model.h"

#include <algorithm>
#include <cstring>

namespace tierlog {

ScreenModel::ScreenModel() {
  for (auto& row : cells_) row.fill(' ');
}

void ScreenModel::Clear() {
  for (auto& row : cells_) row.fill(' ');
  cursor_row_ = 1;
  cursor_column_ = 1;
  last_row_written_ = 0;
  ever_written_ = true;
}

void ScreenModel::Locate(int row, int column) {
  cursor_row_ = std::clamp(row, 1, kRows);
  cursor_column_ = std::clamp(column, 1, kColumns);
}

void ScreenModel::LocateColumn(int column) { cursor_column_ = std::clamp(column, 1, kColumns); }

void ScreenModel::ScrollUp() {
  // Moving towards the front is sound for overlapping ranges, as each row is read before it is
  // overwritten. Row 1 is lost.
  std::move(cells_.begin() + 1, cells_.end(), cells_.begin());
  cells_[kRows - 1].fill(' ');
}

void ScreenModel::WriteLine(std::string_view text) {
  ever_written_ = true;
  // The body runs at least once, so an empty text still ends its row and moves the cursor down.
  do {
    if (cursor_row_ > kRows) {
      ScrollUp();
      cursor_row_ = kRows;
    }
    // At column 71 there is room for 10 bytes, so a text of 16 leaves 6 for the next pass.
    size_t room = static_cast<size_t>(kColumns - cursor_column_ + 1);
    size_t count = std::min(room, text.size());
    // An empty view may hold a null pointer, which memcpy must not get even for zero bytes.
    if (count > 0) {
      std::memcpy(cells_[static_cast<size_t>(cursor_row_ - 1)].data() + (cursor_column_ - 1),
                  text.data(), count);
    }
    text.remove_prefix(count);
    last_row_written_ = cursor_row_;
    // Whether the text ended or filled the row, what follows starts a new row.
    ++cursor_row_;
    cursor_column_ = 1;
  } while (!text.empty());
}

std::string_view ScreenModel::Row(int row) const {
  if (row < 1 || row > kRows) return {};
  const auto& cells = cells_[static_cast<size_t>(row - 1)];
  return std::string_view(cells.data(), cells.size());
}

}  // namespace tierlog
