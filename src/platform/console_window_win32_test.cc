// The live screen on a console drawn with the console calls, against a fake
// console buffer that carries the calls out and refuses any outside it.
#include "platform/console_window_win32.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tierlog {
namespace {

// BufferInfo() reports these colours while the cells start in kOldColours, so a cell the window
// has blanked can be told from an untouched one.
constexpr uint16_t kOwnColours = 0x1E;  // yellow on blue
constexpr uint16_t kOldColours = 0x07;

// A screen buffer of `columns` x `rows` cells, every one 'x' in kOldColours,
// with the visible window's top at `window_top`.
struct FakeConsole {
  int columns;
  int rows;
  int window_top;
  // When false, BufferInfo() fails as it does without a console.
  bool present = true;
  std::vector<std::wstring> text;
  std::vector<std::vector<uint16_t>> colours;
  int cursor_x = 0;
  int cursor_y = 0;
  // Counts the line feeds that moved the buffer up, not those that only moved the cursor down.
  int scrolled = 0;

  FakeConsole(int columns_in, int rows_in, int window_top_in)
      : columns(columns_in),
        rows(rows_in),
        window_top(window_top_in),
        text(static_cast<size_t>(rows_in), std::wstring(static_cast<size_t>(columns_in), L'x')),
        colours(static_cast<size_t>(rows_in),
                std::vector<uint16_t>(static_cast<size_t>(columns_in), kOldColours)) {}

  std::wstring Row(int y) const { return text[static_cast<size_t>(y)]; }
};

class FakeCalls : public ConsoleCalls {
 public:
  explicit FakeCalls(FakeConsole* console) : c_(console) {}

  bool BufferInfo(ConsoleBufferInfo* info) override {
    if (!c_->present) return false;
    *info = {c_->columns, c_->rows, 0, c_->window_top, kOwnColours};
    return true;
  }
  void Blank(int x, int y, int count, uint16_t attributes) override {
    Inside(x, y);
    // A run stays on one row, so checking its first and last cell covers all between: 80 cells
    // from 0 check 0 and 79.
    Inside(x + count - 1, y);
    for (int i = 0; i < count; ++i) {
      Cell(x + i, y) = L' ';
      c_->colours[static_cast<size_t>(y)][static_cast<size_t>(x + i)] = attributes;
    }
  }
  void WriteCells(int x, int y, std::wstring_view text) override {
    Inside(x, y);
    Inside(x + static_cast<int>(text.size()) - 1, y);
    // Only the text changes. The cells keep the colours Blank() gave them, as the interface
    // demands.
    for (size_t i = 0; i < text.size(); ++i) Cell(x + static_cast<int>(i), y) = text[i];
  }
  void SetCursor(int x, int y) override {
    Inside(x, y);
    c_->cursor_x = x;
    c_->cursor_y = y;
  }
  void WriteAtCursor(std::wstring_view text) override {
    // The window may send nothing but a single line feed here; other text ends the call before the
    // buffer changes.
    ASSERT_EQ(text, L"\n");
    if (c_->cursor_y + 1 < c_->rows) {
      ++c_->cursor_y;
    } else {
      // Dropping the first row and adding a blank last one moves each remaining row up by one,
      // with the height unchanged and the cursor still on the last row.
      c_->text.erase(c_->text.begin());
      c_->text.emplace_back(static_cast<size_t>(c_->columns), L' ');
      ++c_->scrolled;
    }
    c_->cursor_x = 0;
  }

 private:
  void Inside(int x, int y) {
    EXPECT_TRUE(x >= 0 && x < c_->columns && y >= 0 && y < c_->rows)
        << "call outside the buffer at " << x << "," << y;
  }
  wchar_t& Cell(int x, int y) {
    // Inside() reports a bad cell but does not stop the call, so text meant for such a cell lands
    // here instead of past the end of a row. It is static because a reference to it is returned.
    static wchar_t outside;
    if (x < 0 || x >= c_->columns || y < 0 || y >= c_->rows) return outside;
    return c_->text[static_cast<size_t>(y)][static_cast<size_t>(x)];
  }
  // Not owned. The window owns the FakeCalls, while the test keeps the console to inspect it, so
  // the console must outlive the window.
  FakeConsole* c_;
};

std::unique_ptr<ConsoleWindow> WindowOn(FakeConsole* console) {
  return NewConsoleCallsWindow(std::make_unique<FakeCalls>(console));
}

std::wstring Padded(std::wstring text, size_t width) {
  // Pads with blanks up to `width`; a longer text would be cut.
  text.resize(width, L' ');
  return text;
}

TEST(ConsoleCallsWindow, DrawsTheScreenFromTheVisibleWindowsTopAndKeepsWhatIsAbove) {
  // The window's top, 40, leaves room for 25 rows, so the screen covers buffer rows 40 to 64.
  FakeConsole console(80, 300, 40);
  auto window = WindowOn(&console);
  window->Clear();
  EXPECT_EQ(console.cursor_y, 40);
  EXPECT_EQ(console.cursor_x, 0);
  // A box-drawing glyph is one cell, as on the screen.
  window->Write(1, 1, "Caller Log \xe2\x94\x80");
  // Rows and columns count from 1 here and from 0 in the buffer: row 17 is 40 + 17 - 1 = 56, and
  // column 15 is cell 14.
  window->Write(17, 15, "10-15-91 (19:20)");
  window->PlaceCursor(18, 1);

  EXPECT_EQ(console.Row(39), std::wstring(80, L'x')) << "the row above the screen changed";
  EXPECT_EQ(console.Row(40), Padded(L"Caller Log \u2500", 80));
  EXPECT_EQ(console.Row(56), Padded(std::wstring(14, L' ') + L"10-15-91 (19:20)", 80));
  EXPECT_EQ(console.Row(64), std::wstring(80, L' '));
  EXPECT_EQ(console.Row(65), std::wstring(80, L'x')) << "the row below the screen changed";
  for (int y = 40; y < 65; ++y) {
    EXPECT_EQ(console.colours[static_cast<size_t>(y)], std::vector<uint16_t>(80, kOwnColours));
  }
  EXPECT_EQ(console.cursor_y, 57);
  EXPECT_EQ(console.cursor_x, 0);
}

TEST(ConsoleCallsWindow, ScreenMovesUpWhereTheBufferEndsBelowTheWindow) {
  // Only 10 rows are left from 290 on, so the screen starts at 300 - 25 = 275, and its row 25 is
  // the buffer's last, 299.
  FakeConsole console(80, 300, 290);
  auto window = WindowOn(&console);
  window->Clear();
  window->Write(25, 1, "last row");
  EXPECT_EQ(console.cursor_y, 275);
  EXPECT_EQ(console.Row(274), std::wstring(80, L'x'));
  EXPECT_EQ(console.Row(299), Padded(L"last row", 80));
}

TEST(ConsoleCallsWindow, BelowTheLastRowMovesDownOrScrollsTheBuffer) {
  {
    SCOPED_TRACE("room below the screen");
    FakeConsole console(80, 300, 0);
    auto window = WindowOn(&console);
    window->Clear();
    // Row 26 is buffer row 25, which exists, so the cursor just moves there.
    window->PlaceCursor(26, 1);
    EXPECT_EQ(console.cursor_y, 25);
    EXPECT_EQ(console.scrolled, 0);
  }
  {
    SCOPED_TRACE("the screen fills the buffer's last rows");
    FakeConsole console(80, 25, 0);
    auto window = WindowOn(&console);
    window->Clear();
    window->Write(1, 1, "row 1");
    window->Write(25, 1, "row 25");
    // The buffer has no row 26. The cursor goes to row 24 and a line feed scrolls: "row 1" leaves
    // at the top, and "row 25" moves to row 23.
    window->PlaceCursor(26, 1);
    EXPECT_EQ(console.scrolled, 1);
    EXPECT_EQ(console.cursor_y, 24);
    EXPECT_EQ(console.Row(23), Padded(L"row 25", 80));
    EXPECT_EQ(console.Row(24), std::wstring(80, L' '));
  }
}

TEST(ConsoleCallsWindow, WhatFallsOutsideASmallBufferIsNotDrawn) {
  // Smaller than the screen both ways: the top stays at 0 instead of 20 - 25, and only 60 columns
  // of 20 rows are blanked.
  FakeConsole console(60, 20, 0);
  auto window = WindowOn(&console);
  window->Clear();
  // Starts at cell 40, which leaves room for 20 of the 40 letters.
  window->Write(1, 41, std::string(40, 'a'));  // columns 41 to 80
  // Cell 69 and, in the next call, row 21 lie outside the buffer, so both writes are dropped
  // whole.
  window->Write(1, 70, "beyond");
  window->Write(22, 1, "below the buffer");
  // The cursor is held to the nearest cell inside, 59 and 19.
  window->PlaceCursor(25, 80);
  EXPECT_EQ(console.Row(0), std::wstring(40, L' ') + std::wstring(20, L'a'));
  EXPECT_EQ(console.cursor_x, 59);
  EXPECT_EQ(console.cursor_y, 19);
}

TEST(ConsoleCallsWindow, NoConsoleNoCalls) {
  FakeConsole console(80, 25, 0);
  // Set before Clear(), the call in which the window finds out whether there is a console; Write()
  // and PlaceCursor() go by that answer.
  console.present = false;
  auto window = WindowOn(&console);
  window->Clear();
  window->Write(1, 1, "text");
  // With a console of 25 rows this would scroll, so an unchanged row 0 shows that the call was
  // held back.
  window->PlaceCursor(26, 1);
  window->Flush();
  EXPECT_EQ(console.Row(0), std::wstring(80, L'x'));
  EXPECT_EQ(console.cursor_y, 0);
}

}  // namespace
}  // namespace tierlog
