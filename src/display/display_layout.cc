// Laying a display file out on 80 columns.
#include "display/display_layout.h"

#include <algorithm>

namespace tierlog {
namespace {

constexpr std::string_view kTabBlanks = "        ";
constexpr int kTabWidth = static_cast<int>(kTabBlanks.size());

class Layout {
 public:
  void Add(const DisplayPiece& piece) {
    switch (piece.kind) {
      case DisplayPieceKind::kText: Glyphs(piece.text); break;
      // `after_mark_` stays as it is here and for the pause codes, so in "@WAIT@@X07" followed by
      // a line end that line end still belongs to the mark.
      case DisplayPieceKind::kColor: attribute_ = piece.attribute; break;
      case DisplayPieceKind::kClear:
        steps_.push_back({DisplayStepKind::kClear, {}, {}});
        column_ = 0;
        after_mark_ = false;
        break;
      case DisplayPieceKind::kPauseOn:
      case DisplayPieceKind::kPauseOff: break;
      case DisplayPieceKind::kWait: Mark(DisplayStepKind::kMore); break;
      case DisplayPieceKind::kFormFeed: Mark(DisplayStepKind::kPageRule); break;
      case DisplayPieceKind::kLineEnd:
        // After "@WAIT@" the first line end is dropped because the mark already ended its row; a
        // second one finds the flag cleared and adds an empty row.
        if (!after_mark_) steps_.push_back({DisplayStepKind::kNewLine, {}, {}});
        column_ = 0;
        after_mark_ = false;
        break;
      // From column 10 this writes 8 - 2 = 6 blanks, from column 78 only 2. They go through
      // Glyphs, so they take the current attribute.
      case DisplayPieceKind::kTab:
        // At the end of a full row the blanks wrap and fill a whole stop.
        Glyphs(kTabBlanks.substr(
            0, static_cast<size_t>(column_ == kDisplayColumns ? kTabWidth
                                                              : kTabWidth - column_ % kTabWidth)));
        break;
    }
  }

  std::vector<DisplayStep> Take() { return std::move(steps_); }

 private:
  void Glyphs(std::string_view bytes) {
    after_mark_ = false;
    while (!bytes.empty()) {
      if (column_ == kDisplayColumns) {
        steps_.push_back({DisplayStepKind::kNewLine, {}, {}});
        column_ = 0;
      }
      // At least 1, since a full row was ended just above, so each pass consumes bytes: 200 bytes
      // become runs of 80, 80 and 40.
      size_t room = static_cast<size_t>(kDisplayColumns - column_);
      size_t count = std::min(room, bytes.size());
      steps_.push_back({DisplayStepKind::kGlyphs, bytes.substr(0, count), attribute_});
      column_ += static_cast<int>(count);
      bytes.remove_prefix(count);
    }
  }

  void Mark(DisplayStepKind kind) {
    if (column_ > 0) steps_.push_back({DisplayStepKind::kNewLine, {}, {}});
    steps_.push_back({kind, {}, {}});
    column_ = 0;
    after_mark_ = true;
  }

  std::vector<DisplayStep> steps_;
  std::optional<uint8_t> attribute_;
  // Ranges from 0 to 80. The value 80 marks a full row whose end is put off until something
  // follows; wrapping at once would turn a line end right after 80 glyphs into an extra empty row.
  int column_ = 0;           // columns written on the current row
  bool after_mark_ = false;  // a mark row ended and no glyph came since
};

}  // namespace

std::vector<DisplayStep> LayOutDisplay(const std::vector<DisplayPiece>& pieces) {
  Layout layout;
  for (const DisplayPiece& piece : pieces) layout.Add(piece);
  return layout.Take();
}

}  // namespace tierlog
