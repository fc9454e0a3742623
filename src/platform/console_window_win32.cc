// Drawing the live screen with the Windows console calls.
#include "platform/console_window_win32.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>

#include "platform/wide_text.h"

namespace tierlog {
namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;

class ConsoleCallsWindow : public ConsoleWindow {
 public:
  explicit ConsoleCallsWindow(std::unique_ptr<ConsoleCalls> calls) : calls_(std::move(calls)) {}

  void Clear() override {
    ConsoleBufferInfo info;
    present_ = calls_->BufferInfo(&info);
    if (!present_) return;
    columns_ = info.columns;
    rows_ = info.rows;
    // The screen's rows from the visible window's top, moved up so that all
    // 25 fit where the buffer allows.
    top_ = std::max(0, std::min(info.window_top, rows_ - kRows));
    left_ = std::max(0, std::min(info.window_left, columns_ - 1));
    const int width = std::min(kColumns, columns_ - left_);
    for (int row = 0; row < kRows && top_ + row < rows_; ++row) {
      calls_->Blank(left_, top_ + row, width, info.attributes);
    }
    calls_->SetCursor(left_, top_);
  }

  void Write(int row, int column, std::string_view glyphs) override {
    if (!present_) return;
    const int x = left_ + column - 1;
    const int y = top_ + row - 1;
    if (y < 0 || y >= rows_ || x < 0 || x >= columns_) return;
    std::wstring wide = WideFromBytes(glyphs);
    const size_t room = static_cast<size_t>(columns_ - x);
    if (wide.size() > room) wide.resize(room);
    calls_->WriteCells(x, y, wide);
  }

  void PlaceCursor(int row, int column) override {
    if (!present_) return;
    if (row > kRows && top_ + kRows >= rows_) {
      // No row below the screen: a line end on the buffer's last row
      // scrolls the buffer, and the screen with it.
      calls_->SetCursor(left_, rows_ - 1);
      calls_->WriteAtCursor(L"\n");
      --top_;
      return;
    }
    const int x = std::clamp(left_ + column - 1, 0, columns_ - 1);
    const int y = std::clamp(top_ + std::min(row, kRows + 1) - 1, 0, rows_ - 1);
    calls_->SetCursor(x, y);
  }

  // Every call reaches the console as it is made.
  void Flush() override {}

 private:
  std::unique_ptr<ConsoleCalls> calls_;
  bool present_ = false;  // the last Clear found a console
  int columns_ = 0;
  int rows_ = 0;
  int left_ = 0;
  int top_ = 0;
};

// Cells are given inside the buffer, whose size is a pair of SHORTs, so every
// coordinate fits in one.
COORD Cell(int x, int y) { return COORD{static_cast<SHORT>(x), static_cast<SHORT>(y)}; }

class SystemConsoleCalls : public ConsoleCalls {
 public:
  explicit SystemConsoleCalls(HANDLE handle) : handle_(handle) {}

  bool BufferInfo(ConsoleBufferInfo* info) override {
    CONSOLE_SCREEN_BUFFER_INFO buffer{};
    if (!::GetConsoleScreenBufferInfo(handle_, &buffer)) return false;
    info->columns = buffer.dwSize.X;
    info->rows = buffer.dwSize.Y;
    info->window_left = buffer.srWindow.Left;
    info->window_top = buffer.srWindow.Top;
    info->attributes = buffer.wAttributes;
    return info->columns > 0 && info->rows > 0;
  }

  void Blank(int x, int y, int count, uint16_t attributes) override {
    DWORD done = 0;
    const DWORD cells = static_cast<DWORD>(count);
    ::FillConsoleOutputCharacterW(handle_, L' ', cells, Cell(x, y), &done);
    ::FillConsoleOutputAttribute(handle_, attributes, cells, Cell(x, y), &done);
  }

  void WriteCells(int x, int y, std::wstring_view text) override {
    DWORD done = 0;
    ::WriteConsoleOutputCharacterW(handle_, text.data(), static_cast<DWORD>(text.size()),
                                   Cell(x, y), &done);
  }

  void SetCursor(int x, int y) override { ::SetConsoleCursorPosition(handle_, Cell(x, y)); }

  void WriteAtCursor(std::wstring_view text) override {
    DWORD done = 0;
    ::WriteConsoleW(handle_, text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
  }

 private:
  HANDLE handle_;
};

}  // namespace

std::unique_ptr<ConsoleWindow> NewConsoleCallsWindow(std::unique_ptr<ConsoleCalls> calls) {
  return std::make_unique<ConsoleCallsWindow>(std::move(calls));
}

std::unique_ptr<ConsoleCalls> NewSystemConsoleCalls(void* handle) {
  return std::make_unique<SystemConsoleCalls>(static_cast<HANDLE>(handle));
}

}  // namespace tierlog
