/*
 * Checks the console screen from outside, by the bytes it sends to a fake standard output or the
 * calls it makes on a recording window. The tests change the model, move a hand-set clock and then
 * compare what was written, either as exact strings or by feeding the bytes to a small terminal
 * emulator and comparing its grid with the model. The transcript tests cover output without a
 * window. The terminal and window tests cover the first draw, changed spans, the throttle and
 * where the cursor ends, and a random run closes the file.
 */
#include "console/console_screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "console/cp437.h"

namespace tierlog {
namespace {

// Collects every write; the clock is set by hand.
struct FakeStdout {
  std::vector<std::string> writes;
  int64_t now = 1000;

  // The screen's callbacks hold this object's address, so the FakeStdout must outlive the screen.
  // The tests declare it first for that reason, since a screen's destructor may still write. The
  // screen cannot be copied, so it is returned as a temporary built directly in the caller's
  // variable.
  ConsoleScreen Make(bool terminal) {
    return ConsoleScreen(
        terminal, [this](std::string_view bytes) { writes.emplace_back(bytes); },
        [this] { return now; });
  }
  std::string All() const {
    std::string all;
    for (const std::string& w : writes) all += w;
    return all;
  }
};

// A small VT100 interpreter for what the renderer sends: home, clear, cursor
// position and UTF-8 text, on a grid of 25 rows of 80 code points.
class TerminalEmulator {
 public:
  TerminalEmulator() : cells_(25, std::u32string(80, U' ')) {}

  // Returns void because the ASSERT macros leave the function with a plain return. A failed check
  // therefore ends only this call, and the calling test goes on with its next statement.
  void Feed(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      unsigned char c = static_cast<unsigned char>(bytes[i]);
      if (c == 0x1b) {
        ASSERT_LT(i + 1, bytes.size());
        ASSERT_EQ(bytes[i + 1], '[');
        size_t end = i + 2;
        while (end < bytes.size() &&
               (bytes[end] == ';' || (bytes[end] >= '0' && bytes[end] <= '9'))) {
          ++end;
        }
        ASSERT_LT(end, bytes.size());
        std::string params(bytes.substr(i + 2, end - i - 2));
        char final = bytes[end];
        if (final == 'H') {
          row_ = 1;
          column_ = 1;
          // A bare ESC[H, as sent ahead of the clear sequence, means home. With parameters, both
          // row and column must be present.
          if (!params.empty()) {
            ASSERT_EQ(std::sscanf(params.c_str(), "%d;%d", &row_, &column_), 2);
          }
        } else if (final == 'J' && params == "2") {
          for (auto& row : cells_) row.assign(80, U' ');
        } else {
          FAIL() << "unexpected sequence " << params << final;
        }
        i = end + 1;
        continue;
      }
      if (c == '\r') {
        column_ = 1;
        ++i;
        continue;
      }
      // Only the row moves, and the grid never scrolls. The line end that Finish sends from row 25
      // leaves row_ at 26 with the cells intact, and only a glyph written there would fail the
      // range checks below.
      if (c == '\n') {
        ++row_;
        ++i;
        continue;
      }
      ASSERT_GE(c, 0x20) << "control byte reached the terminal";
      char32_t code = 0;
      // The lead byte gives the length; three bytes are enough for every glyph of the table. For
      // E2 99 A5 the parts are 2, 0x19 and 0x25, which combine to U+2665.
      size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : 3;
      ASSERT_LE(i + length, bytes.size());
      if (length == 1) code = c;
      if (length == 2) code = ((c & 0x1Fu) << 6) | (bytes[i + 1] & 0x3Fu);
      if (length == 3) {
        code = ((c & 0x0Fu) << 12) | ((bytes[i + 1] & 0x3Fu) << 6) | (bytes[i + 2] & 0x3Fu);
      }
      ASSERT_GE(row_, 1);
      ASSERT_LE(row_, 25);
      ASSERT_GE(column_, 1);
      ASSERT_LE(column_, 80) << "text written past column 80";
      cells_[static_cast<size_t>(row_ - 1)][static_cast<size_t>(column_ - 1)] = code;
      // There is no wrap at the right edge. After column 80 this stands at 81, which is accepted
      // as long as a new position comes before the next glyph.
      ++column_;
      i += length;
    }
  }

  const std::vector<std::u32string>& cells() const { return cells_; }
  int row() const { return row_; }
  int column() const { return column_; }

 private:
  std::vector<std::u32string> cells_;
  int row_ = 1;
  int column_ = 1;
};

// Builds the grid the emulator should hold, one code point for each model byte. NUL turns into a
// blank through Cp437CodePoint, just as in the drawn output.
std::vector<std::u32string> Expected(const ScreenModel& model) {
  std::vector<std::u32string> rows;
  for (int row = 1; row <= 25; ++row) {
    std::u32string cells;
    for (char c : model.Row(row)) cells += Cp437CodePoint(static_cast<unsigned char>(c));
    rows.push_back(cells);
  }
  return rows;
}

TEST(ScreenTranscript, RowsToTheLastNonBlankOneWithoutTrailingBlanks) {
  ScreenModel model;
  model.WriteLine("first   ");
  model.WriteLine("");
  model.Locate(4, 3);
  // The explicit length keeps the embedded and trailing NULs, which a plain literal would cut at
  // the first one. The inner NUL becomes a blank and the two at the end are trimmed.
  model.WriteLine(std::string_view("a\0b\x03\xb0\xe1\0\0", 8));
  model.Locate(6, 10);
  model.WriteLine(std::string(16, '\0'));  // shows as blanks only
  // Row 6 holds only NULs and so counts as blank, which makes row 4 the last one. Rows 2 and 3
  // still give their empty lines.
  EXPECT_EQ(ScreenTranscript(model), "first\n\n\n  a b\u2665\u2591\u00DF\n");
}

TEST(ScreenTranscript, BlankScreenGivesNothing) {
  ScreenModel model;
  model.Clear();
  EXPECT_EQ(ScreenTranscript(model), "");
}

TEST(ConsoleScreen, NotATerminalWritesTheTranscriptOnceAtTheEnd) {
  FakeStdout out;
  {
    ConsoleScreen screen = out.Make(false);
    screen.Clear();
    screen.WriteLine("Caller Log");
    screen.Locate(17, 15);
    screen.WriteLine("\x1b[31m");
    for (int i = 0; i < 10; ++i) {
      // Each step is longer than the draw interval, so the throttle cannot be what keeps the
      // output empty.
      out.now += 100;
      screen.Refresh();
    }
    EXPECT_TRUE(out.writes.empty());
    screen.Finish();
    screen.Finish();
  }  // the destructor adds nothing after Finish
  ASSERT_EQ(out.writes.size(), 1u);
  // Row 1 gives its text and LF, rows 2 to 16 give the 15 bare LFs, and row 17 starts with 14
  // blanks because the text was put at column 15. The escape byte comes out as a left arrow glyph.
  EXPECT_EQ(out.writes[0],
            "Caller Log\n" + std::string(15, '\n') + std::string(14, ' ') + "\u2190[31m\n");
}

TEST(ConsoleScreen, NeverWrittenScreenWritesNothing) {
  for (bool terminal : {false, true}) {
    SCOPED_TRACE(terminal);
    FakeStdout out;
    {
      ConsoleScreen screen = out.Make(terminal);
      screen.Refresh();
      screen.Finish();
    }
    { ConsoleScreen screen = out.Make(terminal); }
    EXPECT_TRUE(out.writes.empty());
  }
}

TEST(ConsoleScreen, DestructorFinishesAnUnfinishedRun) {
  FakeStdout out;
  {
    ConsoleScreen screen = out.Make(false);
    screen.Clear();
    screen.WriteLine("status");
  }
  // Checked after the block has closed, since the transcript is written by the destructor.
  ASSERT_EQ(out.writes.size(), 1u);
  EXPECT_EQ(out.writes[0], "status\n");
}

TEST(ConsoleScreen, TerminalFirstDrawClearsAndDrawsOnlyWhatIsWritten) {
  FakeStdout out;
  ConsoleScreen screen = out.Make(true);
  screen.Clear();
  screen.WriteLine("Caller");
  screen.Locate(3, 5);
  screen.WriteLine(std::string_view("a\0b", 3));
  screen.Refresh();
  ASSERT_EQ(out.writes.size(), 1u);
  // One write carries the clear, the two spans and the cursor. The NUL between a and b equals the
  // cleared blank but lies inside the changed span, so it is sent as a space.
  EXPECT_EQ(out.writes[0], "\x1b[H\x1b[2J\x1b[1;1HCaller\x1b[3;5Ha b\x1b[4;1H");
}

TEST(ConsoleScreen, TerminalRedrawsOnlyTheChangedSpan) {
  FakeStdout out;
  ConsoleScreen screen = out.Make(true);
  screen.Clear();
  screen.Locate(17, 15);
  screen.WriteLine("01-02-91 (08:15)  processing to:  10-15-91 (19:20)");
  screen.Refresh();
  out.writes.clear();
  // Exactly the minimum interval, which is enough for the next refresh to draw.
  out.now += 50;
  screen.Locate(17, 15);
  screen.WriteLine("01-02-91 (08:15)  processing to:  10-15-91 (19:27)");
  screen.Refresh();
  ASSERT_EQ(out.writes.size(), 1u);
  // The two texts differ only in the last digit of the time, at offset 48. Starting at column 15
  // that is column 63, so a single glyph is sent before the cursor goes to row 18.
  EXPECT_EQ(out.writes[0], "\x1b[17;63H7\x1b[18;1H");
}

TEST(ConsoleScreen, TerminalRefreshIsThrottledButFinishAlwaysDraws) {
  FakeStdout out;
  ConsoleScreen screen = out.Make(true);
  screen.Clear();
  screen.WriteLine("start");
  screen.Refresh();
  ASSERT_EQ(out.writes.size(), 1u);
  for (int i = 0; i < 1000; ++i) {
    // The clock ticks at i = 0, 20, 40 and so on. The fiftieth tick, at i = 980, brings it to 1050
    // and the next line leaves the loop, so the last refresh tried here ran at 1049.
    if (i % 20 == 0) ++out.now;  // 50 ms pass over the loop, minus one
    if (out.now - 1000 >= 50) break;
    screen.Locate(17, 15);
    screen.WriteLine(std::to_string(i));
    screen.Refresh();
  }
  EXPECT_EQ(out.writes.size(), 1u);  // everything within 50 ms of the first draw
  out.now = 1050;
  screen.Refresh();
  EXPECT_EQ(out.writes.size(), 2u);
  screen.Refresh();  // nothing changed: nothing drawn
  EXPECT_EQ(out.writes.size(), 2u);

  screen.Locate(17, 15);
  screen.WriteLine("last");
  screen.Refresh();  // held back: within 50 ms of the last draw
  EXPECT_EQ(out.writes.size(), 2u);
  screen.Finish();
  TerminalEmulator terminal;
  // Replays the whole output from the first clear on, so the grid is right only if the partial
  // draws add up to the full screen.
  terminal.Feed(out.All());
  EXPECT_EQ(terminal.cells(), Expected(screen.model()));
  EXPECT_EQ(terminal.row(), 18);
  EXPECT_EQ(terminal.column(), 1);
}

TEST(ConsoleScreen, TerminalFinishPutsTheCursorBelowTheLastRowWritten) {
  struct Case {
    int last_row;
    std::string_view tail;
  };
  constexpr Case kCases[] = {
      {18, "\x1b[19;1H"},
      {24, "\x1b[25;1H"},
      {25, "\x1b[25;1H\r\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.last_row);
    FakeStdout out;
    ConsoleScreen screen = out.Make(true);
    screen.Clear();
    screen.Locate(c.last_row, 15);
    screen.WriteLine("*** Aborting -- No caller file(s) processed ***");
    screen.Locate(2, 2);  // a later move does not change where the run ends
    screen.Finish();
    ASSERT_FALSE(out.writes.empty());
    // Finish sends the pending draw and then the cursor move as separate writes, so the last one
    // holds just the move. After row 25 it goes to that row and adds a line end, because no row 26
    // can be addressed.
    EXPECT_EQ(out.writes.back(), c.tail);
    screen.Finish();
    screen.Refresh();
    EXPECT_EQ(out.writes.back(), c.tail);
  }
}

// A console window that records each call, as a console without cursor
// control gets them.
struct RecordingWindow : ConsoleWindow {
  // All calls go into one list as text, so a single comparison checks their order as well as their
  // arguments.
  std::vector<std::string> calls;
  void Clear() override { calls.push_back("clear"); }
  void Write(int row, int column, std::string_view glyphs) override {
    calls.push_back("write " + std::to_string(row) + "," + std::to_string(column) + " " +
                    std::string(glyphs));
  }
  void PlaceCursor(int row, int column) override {
    calls.push_back("cursor " + std::to_string(row) + "," + std::to_string(column));
  }
  void Flush() override { calls.push_back("flush"); }
};

TEST(ConsoleScreen, WindowGetsTheChangedSpansAsGlyphsAndNoTranscript) {
  FakeStdout out;
  RecordingWindow window;
  {
    // No clock is passed, which does not matter here: DrawNow and Finish draw without looking at
    // the interval.
    ConsoleScreen screen(&window, [&](std::string_view bytes) { out.writes.emplace_back(bytes); });
    screen.Clear();
    screen.WriteLine("Caller Log");
    screen.Locate(17, 15);
    screen.WriteLine(std::string_view("01\0\xc4\x1b", 5));
    screen.DrawNow();
    EXPECT_EQ(window.calls, (std::vector<std::string>{"clear", "write 1,1 Caller Log",
                                                      "write 17,15 01 \xe2\x94\x80\xe2\x86\x90",
                                                      "cursor 18,1", "flush"}));
    window.calls.clear();
    screen.Locate(17, 16);
    screen.WriteLine("2");
    screen.Locate(25, 1);
    screen.WriteLine("*** Aborting");
    screen.Finish();
    // The 2 replaces the 1 at column 16, and that is all of row 17 sent again. The draw holds the
    // cursor at row 25, then Finish moves it to row 26, hence two cursor calls and two flushes.
    EXPECT_EQ(window.calls,
              (std::vector<std::string>{"write 17,16 2", "write 25,1 *** Aborting", "cursor 25,1",
                                        "flush", "cursor 26,1", "flush"}));
  }
  EXPECT_TRUE(out.writes.empty());
}

// Random writes, positions, clears and refreshes at random times: whenever the
// renderer has drawn, the emulated terminal shows exactly the model.
TEST(ConsoleScreen, TerminalAlwaysMatchesTheModelAfterADraw) {
  // The fixed seed gives the same sequence on every run, so a failing round can be repeated.
  std::mt19937 random(20240611);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    FakeStdout out;
    ConsoleScreen screen = out.Make(true);
    TerminalEmulator terminal;
    for (int step = 0; step < 300; ++step) {
      switch (random() % 6) {
        case 0:
          if (random() % 10 == 0) screen.Clear();
          break;
        case 1:
          // Rows 0 to 26 and columns 0 to 81 reach one past each edge, so clamping is exercised
          // too.
          screen.Locate(static_cast<int>(random() % 27), static_cast<int>(random() % 82));
          break;
        case 2: screen.LocateColumn(static_cast<int>(random() % 82)); break;
        default: {
          // Up to 119 bytes of any value, so texts wrap, scroll the screen and contain control
          // bytes.
          std::string text(random() % 120, ' ');
          for (char& c : text) c = static_cast<char>(random() % 256);
          screen.WriteLine(text);
        }
      }
      out.now += static_cast<int64_t>(random() % 30);
      size_t before = out.writes.size();
      screen.Refresh();
      // Steps of 0 to 29 ms mean many refreshes are held back, and then the terminal rightly lags
      // behind the model. The two are compared only after a draw.
      if (out.writes.size() > before) {
        terminal.Feed(out.writes.back());
        ASSERT_EQ(terminal.cells(), Expected(screen.model()));
      }
    }
    size_t before = out.writes.size();
    screen.Finish();
    // Finish may write twice, a last draw and the cursor move, and both must be fed in order.
    for (size_t i = before; i < out.writes.size(); ++i) terminal.Feed(out.writes[i]);
    ASSERT_EQ(terminal.cells(), Expected(screen.model()));
  }
}

}  // namespace
}  // namespace tierlog
