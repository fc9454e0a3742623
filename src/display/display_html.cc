// Writing a display file as a web page.
#include "display/display_html.h"

#include <cstdint>
#include <optional>

#include "common/program_texts.h"
#include "console/cp437.h"
#include "display/display_layout.h"

namespace tierlog {
namespace {

constexpr uint8_t kPlainAttribute = 0x07;  // light grey on black
constexpr size_t kTitleLimit = 80;

// The text-mode palette, colours 0 to 15.
constexpr std::string_view kPalette[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};

constexpr std::string_view kPageStart =
    "<!DOCTYPE html>\n"
    "<html>\n"
    "<head>\n"
    "<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<title>";

// The screen block is exactly 80 columns wide, with no room at its sides;
// every row, the page rule's included, is one line high, and the rule is
// drawn across the middle of its row.
constexpr std::string_view kStyleStart =
    "</title>\n"
    "<style>\n"
    "body { margin: 0; padding: 24px 0; background: #202020; }\n"
    ".screen { box-sizing: content-box; width: 80ch; margin: 0 auto; padding: 10px 0;"
    " overflow: hidden; background: #000000; color: #aaaaaa;"
    " font: 16px/1.25 \"DejaVu Sans Mono\", \"Liberation Mono\", \"Courier New\", monospace;"
    " white-space: pre; }\n"
    ".rule { display: inline-block; box-sizing: content-box; width: 80ch; height: 0.625em;"
    " border-bottom: 1px solid #555555; vertical-align: top; }\n";

constexpr std::string_view kBodyStart =
    "</style>\n"
    "</head>\n"
    "<body>\n"
    // The line end right after <pre> is not part of its text.
    "<pre class=\"screen\">\n";

constexpr std::string_view kScreenEnd = "</pre>\n";
constexpr std::string_view kPageEnd =
    "</body>\n"
    "</html>\n";

// The block below the screen: as wide, with the page's background between.
constexpr std::string_view kBelowStart = "<div style=\"width: 770px; margin: 24px auto 0;\">\n";
constexpr std::string_view kBelowEnd = "</div>\n";

void AppendPaletteRules(std::string* out) {
  for (int colour = 0; colour < 16; ++colour) {
    std::string number = std::to_string(colour);
    *out += ".f" + number + " { color: " + std::string(kPalette[colour]) + "; }\n";
    *out += ".b" + number + " { background: " + std::string(kPalette[colour]) + "; }\n";
  }
}

// The class list of a span for `attribute`; empty for the plain colours.
std::string SpanClasses(uint8_t attribute) {
  int foreground = attribute & 0x0F;
  int background = attribute >> 4;
  std::string classes;
  if (foreground != (kPlainAttribute & 0x0F)) classes = "f" + std::to_string(foreground);
  if (background != (kPlainAttribute >> 4)) {
    if (!classes.empty()) classes += ' ';
    classes += "b" + std::to_string(background);
  }
  return classes;
}

std::string_view TrimBlanks(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// The rows of the page body: glyph runs in spans, row ends held back until
// something follows them so that empty rows at the end are left out.
class PageBody {
 public:
  explicit PageBody(std::string* out) : out_(out) {}

  void Add(const DisplayStep& step) {
    switch (step.kind) {
      case DisplayStepKind::kGlyphs: {
        std::string classes = SpanClasses(step.attribute.value_or(kPlainAttribute));
        if (classes != span_) CloseSpan();
        WritePendingRowEnds();
        if (classes != span_) {
          if (!classes.empty()) *out_ += "<span class=\"" + classes + "\">";
          span_ = classes;
        }
        AppendHtmlText(step.bytes, out_);
        break;
      }
      case DisplayStepKind::kNewLine: ++pending_row_ends_; break;
      case DisplayStepKind::kClear: break;
      case DisplayStepKind::kMore:
      case DisplayStepKind::kPageRule:
        CloseSpan();
        WritePendingRowEnds();
        *out_ += "<span class=\"rule\"></span>";
        ++pending_row_ends_;
        break;
    }
  }

  void Finish() { CloseSpan(); }

 private:
  void WritePendingRowEnds() {
    out_->append(static_cast<size_t>(pending_row_ends_), '\n');
    pending_row_ends_ = 0;
  }
  void CloseSpan() {
    if (!span_.empty()) *out_ += "</span>";
    span_.clear();
  }

  std::string* out_;
  std::string span_;  // the classes of the open span; empty: none open
  int pending_row_ends_ = 0;
};

}  // namespace

void AppendHtmlText(std::string_view bytes, std::string* out) {
  for (char c : bytes) {
    switch (c) {
      case '&': *out += "&amp;"; break;
      case '<': *out += "&lt;"; break;
      case '>': *out += "&gt;"; break;
      default: out->append(Cp437Glyph(static_cast<unsigned char>(c))); break;
    }
  }
}

std::string DisplayPageTitle(const std::vector<DisplayPiece>& pieces) {
  std::vector<std::string> lines(1);
  for (const DisplayPiece& piece : pieces) {
    switch (piece.kind) {
      case DisplayPieceKind::kText: lines.back() += piece.text; break;
      case DisplayPieceKind::kTab: lines.back() += ' '; break;
      case DisplayPieceKind::kLineEnd:
      case DisplayPieceKind::kWait:
      case DisplayPieceKind::kFormFeed: lines.emplace_back(); break;
      default: break;
    }
  }
  std::string_view title;
  if (TrimBlanks(lines[0]) == kReportTitleText) {
    title = lines.size() > 2 ? TrimBlanks(lines[2]) : std::string_view();
    if (title.empty()) title = kReportTitleText;
  } else {
    for (const std::string& line : lines) {
      title = TrimBlanks(line);
      if (!title.empty()) break;
    }
  }
  return std::string(title.substr(0, kTitleLimit));
}

std::string DisplayPageHtml(const std::vector<DisplayPiece>& pieces,
                            std::string_view fallback_title, std::string_view below) {
  std::string title = DisplayPageTitle(pieces);
  if (title.empty()) title = fallback_title;
  std::string out(kPageStart);
  AppendHtmlText(title, &out);
  out += kStyleStart;
  AppendPaletteRules(&out);
  out += kBodyStart;
  PageBody body(&out);
  for (const DisplayStep& step : LayOutDisplay(pieces)) body.Add(step);
  body.Finish();
  out += kScreenEnd;
  if (!below.empty()) {
    out += kBelowStart;
    out += below;
    out += kBelowEnd;
  }
  out += kPageEnd;
  return out;
}

}  // namespace tierlog
