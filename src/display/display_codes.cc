// Splitting a display file into text, colour codes and display macros.
#include "display/display_codes.h"

namespace tierlog {
namespace {

// Takes both letter cases. The -1 lets the caller tell a non-digit from the value 0.
int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

struct Macro {
  std::string_view text;
  DisplayPieceKind kind;
};

// No entry is the beginning of another, so the order of the table does not affect which one
// matches.
constexpr Macro kMacros[] = {
    {"@CLS@", DisplayPieceKind::kClear},
    {"@PON@", DisplayPieceKind::kPauseOn},
    {"@POFF@", DisplayPieceKind::kPauseOff},
    {"@WAIT@", DisplayPieceKind::kWait},
};

// The code that starts at bytes[0] (an "@"); kText when there is none.
DisplayPiece CodeAt(std::string_view bytes) {
  if (bytes.size() >= 4 && bytes[1] == 'X') {
    int background = HexDigitValue(bytes[2]);
    int foreground = HexDigitValue(bytes[3]);
    // Both digits must be valid; otherwise the bytes fall through to the macros and end up as
    // text. For @X1F the value is 1 * 16 + 15 = 31.
    if (background >= 0 && foreground >= 0) {
      return {DisplayPieceKind::kColor, bytes.substr(0, 4),
              static_cast<uint8_t>(background * 16 + foreground)};
    }
  }
  for (const Macro& macro : kMacros) {
    if (bytes.starts_with(macro.text)) return {macro.kind, bytes.substr(0, macro.text.size())};
  }
  return {DisplayPieceKind::kText, {}};
}

}  // namespace

std::vector<DisplayPiece> SplitDisplayCodes(std::string_view bytes) {
  std::vector<DisplayPiece> pieces;
  size_t text_start = 0;
  size_t i = 0;
  // Reads i and text_start as they stand at the call, so it must run before either moves past the
  // code. It adds nothing when two codes touch.
  auto end_text = [&] {
    if (i > text_start) {
      pieces.push_back({DisplayPieceKind::kText, bytes.substr(text_start, i - text_start)});
    }
  };
  while (i < bytes.size()) {
    DisplayPiece piece{DisplayPieceKind::kText, {}};
    switch (bytes[i]) {
      case '@': piece = CodeAt(bytes.substr(i)); break;
      case '\r':
        // CR LF is taken as one line end of two bytes. The bounds test comes first, so a CR at the
        // very end is a line end of one byte.
        piece = {DisplayPieceKind::kLineEnd,
                 bytes.substr(i, i + 1 < bytes.size() && bytes[i + 1] == '\n' ? 2 : 1)};
        break;
      case '\n': piece = {DisplayPieceKind::kLineEnd, bytes.substr(i, 1)}; break;
      case '\t': piece = {DisplayPieceKind::kTab, bytes.substr(i, 1)}; break;
      case '\f': piece = {DisplayPieceKind::kFormFeed, bytes.substr(i, 1)}; break;
      default: break;
    }
    // Also reached for an @ that starts no code: it stays in the current run of text, and the scan
    // goes on with the next byte.
    if (piece.kind == DisplayPieceKind::kText) {
      ++i;
      continue;
    }
    // The text before the code goes in first to keep the pieces in order: a@CLS@b gives text a,
    // the clear, then text b.
    end_text();
    pieces.push_back(piece);
    i += piece.text.size();
    text_start = i;
  }
  end_text();
  return pieces;
}

}  // namespace tierlog
