#include "display/display_codes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace tierlog {
namespace {

// The pieces in a compact form: text and controls in brackets, colours as
// two hexadecimal digits, macros by name.
std::string Describe(std::string_view bytes) {
  std::string out;
  for (const DisplayPiece& piece : SplitDisplayCodes(bytes)) {
    if (!out.empty()) out += ' ';
    switch (piece.kind) {
      case DisplayPieceKind::kText: out += "[" + std::string(piece.text) + "]"; break;
      case DisplayPieceKind::kColor: {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", piece.attribute);
        out += digits;
        break;
      }
      case DisplayPieceKind::kClear: out += "CLS"; break;
      case DisplayPieceKind::kPauseOn: out += "PON"; break;
      case DisplayPieceKind::kPauseOff: out += "POFF"; break;
      case DisplayPieceKind::kWait: out += "WAIT"; break;
      case DisplayPieceKind::kLineEnd: out += piece.text.size() == 2 ? "CRLF" : "EOL"; break;
      case DisplayPieceKind::kTab: out += "TAB"; break;
      case DisplayPieceKind::kFormFeed: out += "FF"; break;
    }
  }
  return out;
}

TEST(DisplayCodes, EveryAttributeInEitherCase) {
  for (int attribute = 0; attribute < 256; ++attribute) {
    for (const char* format : {"@X%02X", "@X%02x"}) {
      char code[8];
      std::snprintf(code, sizeof code, format, attribute);
      SCOPED_TRACE(code);
      std::vector<DisplayPiece> pieces = SplitDisplayCodes(code);
      ASSERT_EQ(pieces.size(), 1u);
      EXPECT_EQ(pieces[0].kind, DisplayPieceKind::kColor);
      EXPECT_EQ(pieces[0].attribute, attribute);
      EXPECT_EQ(pieces[0].text, code);
    }
  }
}

TEST(DisplayCodes, Pieces) {
  struct Case {
    std::string_view bytes;
    std::string_view pieces;
  };
  constexpr Case kCases[] = {
      {"", ""},
      {"plain text", "[plain text]"},
      {"@X0Etitle@X09 date", "0E [title] 09 [ date]"},
      {"@CLS@@PON@@X0Fhead", "CLS PON 0F [head]"},
      {"end@POFF@\r\n@WAIT@@CLS@\r\n", "[end] POFF CRLF WAIT CLS CRLF"},
      {"@X0E@X1F", "0E 1F"},
      // Broken codes are text, and the next "@" may start a code.
      {"@", "[@]"},
      {"@X", "[@X]"},
      {"a@X0", "[a@X0]"},
      {"@XG0x", "[@XG0x]"},
      {"@X0Gx", "[@X0Gx]"},
      {"@x0Ex", "[@x0Ex]"},
      {"@ X0E", "[@ X0E]"},
      {"@@X0Ex", "[@] 0E [x]"},
      {"@X@X0E", "[@X] 0E"},
      {"@CLS", "[@CLS]"},
      {"@cls@", "[@cls@]"},
      {"@POF@", "[@POF@]"},
      {"@WAIT", "[@WAIT]"},
      {"@PON@@", "PON [@]"},
      {"user@host", "[user@host]"},
      // A code split by a line end is text on both lines.
      {"@X0\r\nE", "[@X0] CRLF [E]"},
      {"@X\r\n0E", "[@X] CRLF [0E]"},
      {"@CL\r\nS@", "[@CL] CRLF [S@]"},
      {"@WA\nIT@", "[@WA] EOL [IT@]"},
      // A code at the end of the text.
      {"abc@X0E", "[abc] 0E"},
      {"abc@WAIT@", "[abc] WAIT"},
      {"abc@X0", "[abc@X0]"},
      {"abc@WAIT", "[abc@WAIT]"},
      // Line ends: CR LF is one, every other CR or LF is one of its own.
      {"a\r\nb", "[a] CRLF [b]"},
      {"a\rb", "[a] EOL [b]"},
      {"a\nb", "[a] EOL [b]"},
      {"a\n\rb", "[a] EOL EOL [b]"},
      {"a\r\r\nb", "[a] EOL CRLF [b]"},
      {"a\r", "[a] EOL"},
      {"a\tb\fc", "[a] TAB [b] FF [c]"},
      // Other control bytes are text, to be shown as glyphs.
      {"\x1b[2J\x07\x1a", "[\x1b[2J\x07\x1a]"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(Describe(c.bytes), c.pieces);
  }
}

TEST(DisplayCodes, NulIsText) {
  EXPECT_EQ(Describe(std::string_view("a\0b", 3)), std::string("[a\0b]", 5));
}

}  // namespace
}  // namespace tierlog
