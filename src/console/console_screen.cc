// Drawing the screen model on a console window, or writing its transcript.
#include "console/console_screen.h"

#include <cstdio>
#include <memory>
#include <utility>

#include "console/cp437.h"

namespace tierlog {
namespace {

// Draw compares and records cells through this, so a NUL written over a blank, or a blank over a
// NUL, counts as no change and costs no output.
char Shown(char byte) { return byte == '\0' ? ' ' : byte; }

bool IsBlank(char byte) { return byte == ' ' || byte == '\0'; }

void AppendCursorPosition(int row, int column, std::string* out) {
  char text[32];
  // Two ints of up to 11 characters each plus the 4 fixed bytes and the NUL need at most 27 bytes,
  // so the text is never cut and length is the number of bytes to append.
  int length = std::snprintf(text, sizeof text, "\x1b[%d;%dH", row, column);
  out->append(text, static_cast<size_t>(length));
}

// A terminal: each draw is one write of ANSI/VT100 sequences and glyphs.
class AnsiWindow : public ConsoleWindow {
 public:
  explicit AnsiWindow(std::function<void(std::string_view)> write) : write_(std::move(write)) {}

  void Clear() override { out_ += "\x1b[H\x1b[2J"; }
  void Write(int row, int column, std::string_view glyphs) override {
    AppendCursorPosition(row, column, &out_);
    out_ += glyphs;
  }
  void PlaceCursor(int row, int column) override {
    if (row > Console::kRows) {
      // Below the last row: move there with a line end, scrolling the
      // terminal.
      AppendCursorPosition(Console::kRows, 1, &out_);
      out_ += "\r\n";
    } else {
      AppendCursorPosition(row, column, &out_);
    }
  }
  void Flush() override {
    // Clear, Write and PlaceCursor only gather bytes in out_. Sending them here makes a whole draw
    // one call of write_.
    write_(out_);
    out_.clear();
  }

 private:
  std::function<void(std::string_view)> write_;
  std::string out_;
};

}  // namespace

ConsoleScreen::ConsoleScreen(bool terminal, std::function<void(std::string_view)> write,
                             std::function<int64_t()> now_ms)
    : ConsoleScreen(static_cast<ConsoleWindow*>(nullptr), write, std::move(now_ms)) {
  // The delegated constructor received a copy of write, so the parameter is still intact here and
  // can be moved into the window.
  if (terminal) {
    own_window_ = std::make_unique<AnsiWindow>(std::move(write));
    window_ = own_window_.get();
  }
}

ConsoleScreen::ConsoleScreen(ConsoleWindow* window, std::function<void(std::string_view)> write,
                             std::function<int64_t()> now_ms)
    : window_(window), write_(std::move(write)), now_ms_(std::move(now_ms)) {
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
  if (window_ == nullptr || finished_ || !changed_) return;
  int64_t now = now_ms_();
  // A held-back refresh leaves changed_ set, so the update is only postponed. After a draw at 1000
  // ms, a call at 1049 returns here and one at 1050 draws.
  if (ever_drawn_ && now - last_draw_ms_ < kMinDrawIntervalMs) return;
  Draw();
  last_draw_ms_ = now;
}

void ConsoleScreen::DrawNow() {
  if (window_ == nullptr || finished_ || !changed_) return;
  Draw();
  last_draw_ms_ = now_ms_();
}

void ConsoleScreen::Finish() {
  if (finished_) return;
  // Set before any output, so a second call, or the destructor after an explicit call, returns at
  // once.
  finished_ = true;
  if (!model_.ever_written()) return;
  if (window_ == nullptr) {
    write_(ScreenTranscript(model_));
    return;
  }
  // Goes straight to Draw without asking the clock, so an update the throttle held back still
  // reaches the window.
  if (changed_ || !ever_drawn_) Draw();
  // Row 26, below the last row, when the last row was written.
  window_->PlaceCursor(model_.last_row_written() + 1, 1);
  window_->Flush();
}

void ConsoleScreen::Draw() {
  if (!ever_drawn_) {
    window_->Clear();
    // Matches the window just cleared, so blank cells count as already drawn and the first draw
    // sends only rows with something on them.
    for (auto& row : shown_) row.fill(' ');
    ever_drawn_ = true;
  }
  for (int row = 1; row <= Console::kRows; ++row) {
    std::string_view cells = model_.Row(row);
    auto& shown = shown_[static_cast<size_t>(row - 1)];
    // Rewrite the span from the first to the last column that changed.
    size_t first = 0;
    while (first < cells.size() && Shown(cells[first]) == shown[first]) ++first;
    // Past this point cells[first] differs, so the backward scan below stops there at the latest
    // and cannot run under index 0.
    if (first == cells.size()) continue;
    size_t last = cells.size() - 1;
    while (Shown(cells[last]) == shown[last]) --last;
    glyphs_.clear();
    AppendCp437AsUtf8(cells.substr(first, last - first + 1), &glyphs_);
    window_->Write(row, static_cast<int>(first) + 1, glyphs_);
    for (size_t i = first; i <= last; ++i) shown[i] = Shown(cells[i]);
  }
  // After a write on row 25 the model's cursor stands on row 26. Passing that on would scroll a
  // terminal in the middle of a run, so a draw stops at row 25 and only Finish asks for the row
  // below.
  int cursor_row = model_.cursor_row() > Console::kRows ? Console::kRows : model_.cursor_row();
  window_->PlaceCursor(cursor_row, model_.cursor_column());
  window_->Flush();
  changed_ = false;
}

std::string ScreenTranscript(const ScreenModel& model) {
  // Stays 0 when every row is blank, and then the second loop adds nothing.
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
