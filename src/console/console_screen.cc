// Drawing the screen model on a terminal, or writing its transcript.
#include "console/console_screen.h"

#include <cstdio>
#include <utility>

#include "console/cp437.h"

namespace tierlog {
namespace {

char Shown(char byte) { return byte == '\0' ? ' ' : byte; }

bool IsBlank(char byte) { return byte == ' ' || byte == '\0'; }

void AppendCursorPosition(int row, int column, std::string* out) {
  char text[32];
  int length = std::snprintf(text, sizeof text, "\x1b[%d;%dH", row, column);
  out->append(text, static_cast<size_t>(length));
}

}  // namespace

ConsoleScreen::ConsoleScreen(bool terminal, std::function<void(std::string_view)> write,
                             std::function<int64_t()> now_ms)
    : terminal_(terminal), write_(std::move(write)), now_ms_(std::move(now_ms)) {
  if (!now_ms_) now_ms_ = [] { return int64_t{0}; };
}

ConsoleScreen::~ConsoleScreen() { Finish(); }

void ConsoleScreen::Clear() {
  model_.Clear();
  changed_ = true;
}

void ConsoleScreen::Locate(int row, int column) {
  model_.Locate(row, column);
  changed_ = true;
}

void ConsoleScreen::LocateColumn(int column) {
  model_.LocateColumn(column);
  changed_ = true;
}

void ConsoleScreen::WriteLine(std::string_view text) {
  model_.WriteLine(text);
  changed_ = true;
}

void ConsoleScreen::Refresh() {
  if (!terminal_ || finished_ || !changed_) return;
  int64_t now = now_ms_();
  if (ever_drawn_ && now - last_draw_ms_ < kMinDrawIntervalMs) return;
  Draw();
  last_draw_ms_ = now;
}

void ConsoleScreen::DrawNow() {
  if (!terminal_ || finished_ || !changed_) return;
  Draw();
  last_draw_ms_ = now_ms_();
}

void ConsoleScreen::Finish() {
  if (finished_) return;
  finished_ = true;
  if (!model_.ever_written()) return;
  if (!terminal_) {
    write_(ScreenTranscript(model_));
    return;
  }
  if (changed_ || !ever_drawn_) Draw();
  out_.clear();
  int row = model_.last_row_written() + 1;
  if (row > Console::kRows) {
    // The last row was written: move below it, scrolling the terminal.
    AppendCursorPosition(Console::kRows, 1, &out_);
    out_ += "\r\n";
  } else {
    AppendCursorPosition(row, 1, &out_);
  }
  write_(out_);
}

void ConsoleScreen::Draw() {
  out_.clear();
  if (!ever_drawn_) {
    out_ += "\x1b[H\x1b[2J";
    for (auto& row : shown_) row.fill(' ');
    ever_drawn_ = true;
  }
  for (int row = 1; row <= Console::kRows; ++row) {
    std::string_view cells = model_.Row(row);
    auto& shown = shown_[static_cast<size_t>(row - 1)];
    // Rewrite the span from the first to the last column that changed.
    size_t first = 0;
    while (first < cells.size() && Shown(cells[first]) == shown[first]) ++first;
    if (first == cells.size()) continue;
    size_t last = cells.size() - 1;
    while (Shown(cells[last]) == shown[last]) --last;
    AppendCursorPosition(row, static_cast<int>(first) + 1, &out_);
    AppendCp437AsUtf8(cells.substr(first, last - first + 1), &out_);
    for (size_t i = first; i <= last; ++i) shown[i] = Shown(cells[i]);
  }
  int cursor_row = model_.cursor_row() > Console::kRows ? Console::kRows : model_.cursor_row();
  AppendCursorPosition(cursor_row, model_.cursor_column(), &out_);
  write_(out_);
  changed_ = false;
}

std::string ScreenTranscript(const ScreenModel& model) {
  int last_row = 0;
  for (int row = 1; row <= Console::kRows; ++row) {
    for (char byte : model.Row(row)) {
      if (!IsBlank(byte)) {
        last_row = row;
        break;
      }
    }
  }
  std::string out;
  for (int row = 1; row <= last_row; ++row) {
    std::string_view cells = model.Row(row);
    while (!cells.empty() && IsBlank(cells.back())) cells.remove_suffix(1);
    AppendCp437AsUtf8(cells, &out);
    out += '\n';
  }
  return out;
}

}  // namespace tierlog
