// Showing a laid-out display file on a terminal or as plain text.
#include "display/display_view.h"

#include <optional>

#include "console/cp437.h"

namespace tierlog {
namespace {

constexpr std::string_view kReset = "\x1b[0m";
// The leading 0 drops any colours first, so a mark needs no reset before it.
constexpr std::string_view kDim = "\x1b[0;2m";
constexpr std::string_view kMoreText = "-- more --";

// The ANSI colour number of each text-mode colour 0-7: the text mode counts
// blue, green, red as bits 0, 1, 2, the ANSI order red, green, blue.
constexpr int kAnsiColor[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendRule(std::string* out) {
  for (int i = 0; i < kDisplayColumns; ++i) out->append(Cp437Glyph(0xC4));
}

}  // namespace

// The leading 0 makes each sequence replace the previous colours entirely. For 0x1E the foreground
// 14 gives 90 + 3 = 93 and the background 1 gives 40 + 4 = 44, so the result is ESC "[0;93;44m".
std::string AttributeSgr(uint8_t attribute) {
  int foreground = attribute & 0x0F;
  int background = attribute >> 4;
  int f = (foreground >= 8 ? 90 : 30) + kAnsiColor[foreground & 7];
  int b = (background >= 8 ? 100 : 40) + kAnsiColor[background & 7];
  return "\x1b[0;" + std::to_string(f) + ";" + std::to_string(b) + "m";
}

std::string TerminalForm(const std::vector<DisplayStep>& steps) {
  std::string out;
  std::optional<uint8_t> shown;  // the colours the terminal writes in now
  bool row_open = false;
  auto reset = [&] {
    if (shown) out += kReset;
    shown.reset();
  };
  for (const DisplayStep& step : steps) {
    switch (step.kind) {
      case DisplayStepKind::kGlyphs:
        // Colours are sent only when they change, so neighbouring runs of one attribute share a
        // sequence.
        if (step.attribute != shown) {
          if (step.attribute) {
            out += AttributeSgr(*step.attribute);
          } else {
            out += kReset;
          }
          shown = step.attribute;
        }
        AppendCp437AsUtf8(step.bytes, &out);
        row_open = true;
        break;
      case DisplayStepKind::kNewLine:
        // Resetting before the line end keeps a coloured background from spreading into the new
        // row on terminals that fill it with the current colour. `shown` becomes empty, so the
        // next coloured glyphs send their sequence again.
        reset();
        out += "\r\n";
        row_open = false;
        break;
      case DisplayStepKind::kClear:
        reset();
        // Erasing with "2J" does not move the cursor, so it is sent to the top left corner
        // separately.
        out += "\x1b[H\x1b[2J";
        row_open = false;
        break;
      case DisplayStepKind::kMore:
      case DisplayStepKind::kPageRule:
        out += kDim;
        if (step.kind == DisplayStepKind::kMore) {
          out += kMoreText;
        } else {
          AppendRule(&out);
        }
        out += kReset;
        out += "\r\n";
        // The text just written ended with a reset, so the record has to say that no colours are
        // active.
        shown.reset();
        row_open = false;
        break;
    }
  }
  reset();
  // Ends a last row that the file left open: "ab" gains a line end, "ab" with its own line end
  // gains none, and no steps give an empty string.
  if (row_open) out += "\r\n";
  return out;
}

std::string PlainForm(const std::vector<DisplayStep>& steps) {
  std::string out;
  bool row_open = false;
  for (const DisplayStep& step : steps) {
    switch (step.kind) {
      case DisplayStepKind::kGlyphs:
        AppendCp437AsUtf8(step.bytes, &out);
        row_open = true;
        break;
      case DisplayStepKind::kNewLine:
        out += '\n';
        row_open = false;
        break;
      case DisplayStepKind::kClear: break;
      case DisplayStepKind::kMore:
        out += kMoreText;
        out += '\n';
        row_open = false;
        break;
      case DisplayStepKind::kPageRule:
        AppendRule(&out);
        out += '\n';
        row_open = false;
        break;
    }
  }
  if (row_open) out += '\n';
  return out;
}

}  // namespace tierlog
