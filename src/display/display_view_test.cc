/*
 * Checks how the bytes of a display file become terminal output and plain text. Terminal() and
 * Plain() share one path, SplitDisplayCodes, then LayOutDisplay, then TerminalForm or PlainForm,
 * so an expected string also depends on how codes are split and rows laid out. The tables compare
 * whole outputs byte for byte. The last test feeds in all 256 byte values and looks for control
 * bytes in the result, after WithoutOwnSequences has taken out the escape sequences of the
 * terminal form.
 */
#include "display/display_view.h"

#include <gtest/gtest.h>

#include <string>

#include "display/display_codes.h"

namespace tierlog {
namespace {

std::string Terminal(std::string_view bytes) {
  return TerminalForm(LayOutDisplay(SplitDisplayCodes(bytes)));
}

std::string Plain(std::string_view bytes) {
  return PlainForm(LayOutDisplay(SplitDisplayCodes(bytes)));
}

std::string Rule() {
  std::string rule;
  // The glyph takes three bytes in UTF-8, so the rule is 80 columns wide but 240 bytes long.
  for (int i = 0; i < 80; ++i) rule += "\u2500";
  return rule;
}

TEST(DisplayView, EachTextModeColourHasItsAnsiColour) {
  // Text-mode colour n as foreground on black, and as background under
  // black: the ANSI colours a terminal shows for it.
  struct Case {
    int colour;
    std::string_view name;
    int ansi_foreground;
    int ansi_background;
  };
  constexpr Case kCases[] = {
      {0, "black", 30, 40},         {1, "blue", 34, 44},
      {2, "green", 32, 42},         {3, "cyan", 36, 46},
      {4, "red", 31, 41},           {5, "magenta", 35, 45},
      {6, "brown", 33, 43},         {7, "light grey", 37, 47},
      {8, "dark grey", 90, 100},    {9, "light blue", 94, 104},
      {10, "light green", 92, 102}, {11, "light cyan", 96, 106},
      {12, "light red", 91, 101},   {13, "light magenta", 95, 105},
      {14, "yellow", 93, 103},      {15, "white", 97, 107},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AttributeSgr(static_cast<uint8_t>(c.colour)),
              "\x1b[0;" + std::to_string(c.ansi_foreground) + ";40m");
    // The shift moves the colour into the high four bits, the background, and leaves foreground 0,
    // black: 14 becomes 0xE0 and gives "0;30;103".
    EXPECT_EQ(AttributeSgr(static_cast<uint8_t>(c.colour << 4)),
              "\x1b[0;30;" + std::to_string(c.ansi_background) + "m");
  }
  // A background of 8 or more is bright, never blinking (SGR 5).
  EXPECT_EQ(AttributeSgr(0x8E), "\x1b[0;93;100m");
  EXPECT_EQ(AttributeSgr(0xF0), "\x1b[0;30;107m");
}

TEST(DisplayView, TerminalForm) {
  struct Case {
    std::string_view bytes;
    std::string terminal;
  };
  // A colour is written only when a glyph follows it and the colour has changed: the second "@X0E"
  // within a row adds nothing, nor do "@X1F" before empty rows and "@X07" at the end. After a row
  // end the colour is written again, since the reset has dropped it.
  const Case cases[] = {
      {"", ""},
      // Text before the first code keeps the terminal's colours; every row
      // end and the end reset them.
      {"plain@X0Eyellow@X0E more\r\nnext",
       "plain\x1b[0;93;40myellow more\x1b[0m\r\n\x1b[0;93;40mnext\x1b[0m\r\n"},
      {"@X1F\r\n\r\n", "\r\n\r\n"},
      {"@X0Fa@X8Cb@X07", "\x1b[0;97;40ma\x1b[0;91;100mb\x1b[0m\r\n"},
      // The clear is in the terminal's colours.
      {"@X1Fa@CLS@b", "\x1b[0;97;44ma\x1b[0m\x1b[H\x1b[2J\x1b[0;97;44mb\x1b[0m\r\n"},
      {"@X0Ea\r\n@WAIT@@CLS@\r\nb",
       "\x1b[0;93;40ma\x1b[0m\r\n\x1b[0;2m-- more --\x1b[0m\r\n\x1b[H\x1b[2J\r\n"
       "\x1b[0;93;40mb\x1b[0m\r\n"},
      {"a\f\r\nb", "a\r\n\x1b[0;2m" + Rule() + "\x1b[0m\r\nb\r\n"},
      // Every byte as its glyph, "@PON@" and "@POFF@" gone.
      {"@PON@\x1b[2J\x07\xb0\x7f\xff@POFF@", "\u2190[2J\u2022\u2591\u2302\u00a0\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(Terminal(c.bytes), c.terminal);
  }
}

TEST(DisplayView, PlainForm) {
  struct Case {
    std::string_view bytes;
    std::string plain;
  };
  // A row that holds only "@POFF@" stays as an empty row. The tab after "a" fills seven blanks, up
  // to the next multiple of eight columns. A code cut by a row end, "@X0", is plain text.
  const Case cases[] = {
      {"", ""},
      {"@CLS@@PON@@X0F  title  \r\n@X0Bhead\r\n", "  title  \nhead\n"},
      {"last row without end", "last row without end\n"},
      {"a\r\n@POFF@\r\n@WAIT@@CLS@\r\n@X0E@PON@b", "a\n\n-- more --\n\nb\n"},
      {"a\tb\fc", "a       b\n" + Rule() + "\nc\n"},
      {"\x1b[2J\x07\xb0", "\u2190[2J\u2022\u2591\n"},
      {"@X0\r\nE", "@X0\nE\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(Plain(c.bytes), c.plain);
  }
}

// Strips the sequences the terminal form writes itself: SGR, home, clear.
std::string WithoutOwnSequences(std::string text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\x1b') {
      out += text[i];
      continue;
    }
    // Steps over "[", the digits and the semicolons to the final letter. For "ESC[0;2m" with ESC
    // at 0, `end` stops at 5, the "m", and the loop goes on at 6.
    size_t end = i + 1;
    EXPECT_LT(end, text.size());
    // In every_byte 0x1b is followed by 0x1c, so an ESC passed through raw would fail here.
    EXPECT_EQ(text[end], '[');
    ++end;
    while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == ';')) {
      ++end;
    }
    EXPECT_LT(end, text.size());
    EXPECT_NE(std::string_view("mHJ").find(text[end]), std::string_view::npos) << text[end];
    i = end;
  }
  return out;
}

TEST(DisplayView, NoByteOfTheFileActsOnTheTerminal) {
  std::string every_byte;
  // Starts with byte 0. The string carries its length, so the NUL does not end the input early.
  for (int byte = 0; byte < 256; ++byte) every_byte += static_cast<char>(byte);
  every_byte = "@X1E" + every_byte + every_byte;
  for (bool terminal : {true, false}) {
    SCOPED_TRACE(terminal);
    // The terminal form's own sequences go first; a control byte still left, other than a row end,
    // fails below.
    std::string out = terminal ? WithoutOwnSequences(Terminal(every_byte)) : Plain(every_byte);
    for (char c : out) {
      // Where char is signed, the UTF-8 bytes from 0x80 up would be negative and fail the
      // comparison with 0x20.
      unsigned char byte = static_cast<unsigned char>(c);
      // Plain rows end in LF alone, so a CR there counts as a failure.
      if (byte == '\n' || (terminal && byte == '\r')) continue;
      EXPECT_GE(byte, 0x20) << "control byte " << static_cast<int>(byte);
      // DEL lies above 0x20 and needs its own check.
      EXPECT_NE(byte, 0x7f);
    }
    if (!terminal) {
      EXPECT_EQ(out.find('\x1b'), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace tierlog
