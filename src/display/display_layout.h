// A display file laid out on a caller's screen of 80 columns: the steps that
// every way of showing it follows, so that the terminal, the plain text and
// the web page show the same rows.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "display/display_codes.h"

namespace tierlog {

inline constexpr int kDisplayColumns = 80;

enum class DisplayStepKind : uint8_t {
  kGlyphs,    // `bytes` shown one column each, in `attribute`
  kNewLine,   // the row ends; the next step starts column 1 of the next row
  kClear,     // the screen is cleared; the next step starts row 1, column 1
  kMore,      // a row of its own that stands for "@WAIT@"
  kPageRule,  // a row of its own that stands for a form feed
};

struct DisplayStep {
  DisplayStepKind kind;
  std::string_view bytes;  // kGlyphs only
  // kGlyphs: the attribute of the last colour code before them; none before
  // the first colour code.
  std::optional<uint8_t> attribute;
};

// The steps for `pieces`, whose texts they point into (tab blanks point into
// static storage). The layout rules:
// - A row holds 80 columns; a glyph that would go into column 81 starts a
//   new row first. A line end after exactly 80 columns ends that row only.
// - A TAB writes blanks up to the next multiple of 8 columns.
// - "@WAIT@" and a form feed end a row that holds anything, then stand as a
//   row of their own (kMore, kPageRule). The line end that follows them in
//   the file, with nothing but colour codes and "@PON@"/"@POFF@" between,
//   ends that row and adds no empty row.
// - "@CLS@" clears (kClear) and starts column 1 of row 1.
// - "@PON@" and "@POFF@" leave no trace; colour codes set the attribute of
//   the glyphs after them.
std::vector<DisplayStep> LayOutDisplay(const std::vector<DisplayPiece>& pieces);

}  // namespace tierlog
