// The console of a run: the screen model plus the way it reaches stdout, drawn
// live on a terminal or written once as a plain transcript at the end.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/console_window.h"
#include "console/console.h"
#include "console/screen_model.h"

namespace tierlog {

// Drawn live, the model is shown on a console window: the first draw clears
// it, later draws rewrite only the parts of rows that changed. On a terminal
// that window is ANSI/VT100 sequences written to standard output; on a
// console that takes no such sequences it is the system's console calls.
// Otherwise nothing is written while the run goes on and Finish() writes the
// transcript. Every byte is shown through its code page 437 glyph, so nothing
// written to the console reaches it as a control sequence.
class ConsoleScreen : public Console {
 public:
  // `terminal`: draw live with ANSI sequences (the environment's
  // StdoutIsTerminal()). `write` receives the output bytes (standard
  // output); `now_ms` is a monotonic clock in milliseconds for the throttle
  // (without one the clock stands still, and only the first Refresh() draws).
  ConsoleScreen(bool terminal, std::function<void(std::string_view)> write,
                std::function<int64_t()> now_ms = {});
  // Draws live on `window` (not owned; it must outlive the screen), or, when
  // it is null, writes the transcript to `write` at the end.
  ConsoleScreen(ConsoleWindow* window, std::function<void(std::string_view)> write,
                std::function<int64_t()> now_ms = {});
  // Calls Finish() if it has not been called, so that the screen reaches
  // stdout however the run ends. `write` must still be callable then.
  ~ConsoleScreen() override;
  ConsoleScreen(const ConsoleScreen&) = delete;
  ConsoleScreen& operator=(const ConsoleScreen&) = delete;

  // The console operations change the model only; nothing is drawn by them.
  void Clear() override;
  void Locate(int row, int column) override;
  void LocateColumn(int column) override;
  void WriteLine(std::string_view text) override;

  // Live: draws what changed since the last draw, when the model changed
  // and at least kMinDrawIntervalMs passed since the last draw (the first draw
  // is never held back). Otherwise nothing. Cheap when there is nothing to do.
  void Refresh();
  // Live: draws what changed now, however soon after the last draw (for
  // a new status screen, once per log). Otherwise nothing.
  void DrawNow();
  // Live: draws what is left and puts the cursor at column 1 of the row
  // after the last row written. Otherwise: writes the transcript, when the
  // screen was ever written. Only the first call does anything; the console
  // operations keep changing the model afterwards but nothing more is drawn.
  void Finish();

  const ScreenModel& model() const { return model_; }

  static constexpr int64_t kMinDrawIntervalMs = 50;

 private:
  void Draw();

  std::unique_ptr<ConsoleWindow> own_window_;  // the ANSI window of a terminal
  ConsoleWindow* window_;                      // null: the transcript at the end
  std::function<void(std::string_view)> write_;
  std::function<int64_t()> now_ms_;
  ScreenModel model_;
  // What the window shows, byte 0 already turned into a blank.
  std::array<std::array<char, Console::kColumns>, Console::kRows> shown_{};
  bool ever_drawn_ = false;
  bool changed_ = false;
  bool finished_ = false;
  int64_t last_draw_ms_ = 0;
  std::string glyphs_;  // reused for the glyphs of one span
};

// The plain-text form of the screen: rows 1 to the last row that is not blank,
// trailing blanks removed, each followed by LF; bytes shown as their code page
// 437 glyphs in UTF-8, byte 0 as a blank. Empty when every row is blank.
std::string ScreenTranscript(const ScreenModel& model);

}  // namespace tierlog
