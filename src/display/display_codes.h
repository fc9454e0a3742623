// A display file split into its pieces: text, colour codes ("@X" and two
// hexadecimal digits), the display macros and the bytes that end or shape a
// line.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tierlog {

enum class DisplayPieceKind : uint8_t {
  kText,      // bytes shown as they stand; never CR, LF, TAB or a form feed
  kColor,     // "@X" and two hexadecimal digits: `attribute`
  kClear,     // "@CLS@"
  kPauseOn,   // "@PON@"
  kPauseOff,  // "@POFF@"
  kWait,      // "@WAIT@"
  kLineEnd,   // CR LF, or a CR or an LF on its own
  kTab,       // TAB (9)
  kFormFeed,  // form feed (12)
};

struct DisplayPiece {
  DisplayPieceKind kind;
  // kText: the bytes, pointing into the split text. Otherwise the bytes of
  // the code or control.
  std::string_view text;
  // kColor: high nibble background, low nibble foreground, in the order of
  // the text-mode palette (0 black, 1 blue, 2 green, 3 cyan, 4 red,
  // 5 magenta, 6 brown, 7 light grey, 8 to 15 their bright forms).
  uint8_t attribute = 0;
};

// Splits `bytes` into pieces; the pieces point into `bytes`. A colour code
// takes its digits in either case; the macros are matched exactly, in upper
// case. Whatever is not a whole code (an "@X" without two hexadecimal digits,
// a lone "@", a code cut short by a line end or by the end of the text) is
// text, and consecutive text is one piece. Every other byte, NUL and Ctrl-Z
// included, is text too: drop them before splitting where they matter.
std::vector<DisplayPiece> SplitDisplayCodes(std::string_view bytes);

}  // namespace tierlog
