// The live screen on a Windows console that takes no cursor-control
// sequences (before Windows 10): drawn with the console's own calls, which
// stand behind a small interface so that a test can play the console.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "common/console_window.h"

namespace tierlog {

// What the window learns of a console's screen buffer, in cells counted
// from 0.
struct ConsoleBufferInfo {
  int columns = 0;      // the buffer's width
  int rows = 0;         // its height
  int window_left = 0;  // the top left cell of the visible window
  int window_top = 0;
  uint16_t attributes = 0;  // the colours text is written in now
};

// The console calls the window makes, each on a cell of the buffer that lies
// inside it.
class ConsoleCalls {
 public:
  virtual ~ConsoleCalls() = default;
  // The buffer as it is now; false when there is no console to draw on.
  virtual bool BufferInfo(ConsoleBufferInfo* info) = 0;
  // Blanks `count` cells of row `y` from column `x` on, in `attributes`.
  virtual void Blank(int x, int y, int count, uint16_t attributes) = 0;
  // Shows `text` in the cells from `x`, `y` on, one per UTF-16 unit, keeping
  // their colours; it never moves the cursor or scrolls.
  virtual void WriteCells(int x, int y, std::wstring_view text) = 0;
  virtual void SetCursor(int x, int y) = 0;
  // Writes `text` at the cursor as the console writes text: a line feed on
  // the last row scrolls the buffer up.
  virtual void WriteAtCursor(std::wstring_view text) = 0;
};

// The window on the console that `calls` reach. Its 25 rows begin at the top
// of the console's visible window, or higher where the buffer has fewer than
// 25 rows from there; its 80 columns at the visible window's left. What falls
// outside the buffer is not drawn, and the cursor never leaves the buffer.
// Drawing on a console that BufferInfo() finds missing does nothing.
std::unique_ptr<ConsoleWindow> NewConsoleCallsWindow(std::unique_ptr<ConsoleCalls> calls);

// The system's console calls on the console output handle `handle`.
std::unique_ptr<ConsoleCalls> NewSystemConsoleCalls(void* handle);

}  // namespace tierlog
