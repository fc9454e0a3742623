// The console of a run: the screen model plus the way it reaches stdout, drawn
// live on a terminal or written once as a plain transcript at the end.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/screen_model.h"

namespace tierlog {

// On a terminal the model is drawn with ANSI/VT100 sequences: the first draw
// clears the terminal, later draws rewrite only the parts of rows that changed.
// Otherwise nothing is written while the run goes on and Finish() writes the
// transcript. Every byte is shown through its code page 437 glyph, so nothing
// written to the console reaches the terminal as a control sequence.
class ConsoleScreen : public Console {
 public:
  // `terminal`: draw live (the environment's StdoutIsTerminal()). `write`
  // receives the output bytes (standard output); `now_ms` is a monotonic
  // clock in milliseconds for the throttle (without one the clock stands
  // still, and only the first Refresh() draws).
  ConsoleScreen(bool terminal, std::function<void(std::string_view)> write,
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

  // Terminal: draws what changed since the last draw, when the model changed
  // and at least kMinDrawIntervalMs passed since the last draw (the first draw
  // is never held back). Otherwise nothing. Cheap when there is nothing to do.
  void Refresh();
  // Terminal: draws what changed now, however soon after the last draw (for
  // a new status screen, once per log). Otherwise nothing.
  void DrawNow();
  // Terminal: draws what is left and puts the cursor at column 1 of the row
  // after the last row written. Otherwise: writes the transcript, when the
  // screen was ever written. Only the first call does anything; the console
  // operations keep changing the model afterwards but nothing more is drawn.
  void Finish();

  const ScreenModel& model() const { return model_; }

  static constexpr int64_t kMinDrawIntervalMs = 50;

 private:
  void Draw();

  bool terminal_;
  std::function<void(std::string_view)> write_;
  std::function<int64_t()> now_ms_;
  ScreenModel model_;
  // What the terminal shows, byte 0 already turned into a blank.
  std::array<std::array<char, Console::kColumns>, Console::kRows> shown_{};
  bool ever_drawn_ = false;
  bool changed_ = false;
  bool finished_ = false;
  int64_t last_draw_ms_ = 0;
  std::string out_;  // reused output buffer
};

// The plain-text form of the screen: rows 1 to the last row that is not blank,
// trailing blanks removed, each followed by LF; bytes shown as their code page
// 437 glyphs in UTF-8, byte 0 as a blank. Empty when every row is blank.
std::string ScreenTranscript(const ScreenModel& model);

}  // namespace tierlog
