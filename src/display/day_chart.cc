// The chart of calls per day in SVG.
#include "display/day_chart.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "display/display_html.h"

namespace tierlog {
namespace {

// The drawing, in SVG user units (pixels): as wide as the page's screen
// block, 80 columns of its 16-pixel monospace font.
constexpr int kWidth = 770;
constexpr int kPlotLeft = 56;
constexpr int kPlotRight = kWidth - 16;
constexpr int kPlotTop = 48;
// SVG y grows downward, so the foot has the larger number. The plot is 278 - 48 = 230 units high;
// the day labels go below it, down to y = 306, and the legend swatches start at 326.
constexpr int kPlotBottom = 278;
constexpr int kLegendTop = 340;
constexpr size_t kLegendRow = 22;
constexpr size_t kLegendColumns = 3;

constexpr std::string_view kInk = "#aaaaaa";  // the page's light grey
constexpr std::string_view kAxis = "#808080";

// Each series' colour and pattern: the lines of a tile 8 units square
// (SVG path data), drawn in the colour over black.
struct Fill {
  std::string_view colour;
  std::string_view tile;  // empty: the colour all over
};
// Indexed by the series number modulo 10; the pattern ids follow the same order. In the two tiles
// with three diagonal strokes, the short ones across the corners continue the neighbouring tiles'
// lines, so that no gaps show at the seams.
constexpr std::array<Fill, 10> kFills = {{
    {"#55ff55", ""},
    {"#ff55ff", "M0 8L8 0M-2 2L2 -2M6 10L10 6"},
    {"#5555ff", "M0 0L8 8M-2 6L2 10M6 -2L10 2"},
    {"#ff5555", "M0 4H8M4 0V8"},
    {"#ffffff", "M0 2H8M0 6H8"},
    {"#00aaaa", "M2 0V8M6 0V8"},
    {"#aa5500", "M1 1h2v2h-2zM5 5h2v2h-2z"},
    {"#aa00aa", "M0 8L8 0M0 0L8 8"},
    {"#00aa00", "M0 4L4 0L8 4L4 8Z"},
    {"#aaaaaa", "M0 0h4v4h-4zM4 4h4v4h-4z"},
}};

// A coordinate with one decimal place, left off when it is 0.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  std::string number(text);
  if (number.ends_with(".0")) number.resize(number.size() - 2);
  // A value such as -0.04 prints as "-0.0" and has been cut to "-0" by now.
  return number == "-0" ? "0" : number;
}

// A step of 1, 2 or 5 times a power of ten that gives at most five steps up
// to `top`.
int64_t TickStep(int64_t top) {
  int64_t step = 1;
  for (;;) {
    // For a `top` of 10, a step of 1 reaches only 5 but 2 reaches 10, so 2 is returned; for 11 it
    // is 5. When no factor is enough, the step grows tenfold.
    for (int64_t factor : {1, 2, 5}) {
      if (top <= 5 * step * factor) return step * factor;
    }
    step *= 10;
  }
}

void Text(double x, double y, std::string_view anchor, int size, std::string_view text,
          std::string* out) {
  *out += "<text x=\"" + Number(x) + "\" y=\"" + Number(y) + "\" text-anchor=\"" +
          std::string(anchor) + "\" font-size=\"" + std::to_string(size) + "\">";
  AppendHtmlText(text, out);
  *out += "</text>\n";
}

void Rect(double x, double y, double width, double height, size_t series, std::string* out) {
  *out += "<rect x=\"" + Number(x) + "\" y=\"" + Number(y) + "\" width=\"" + Number(width) +
          "\" height=\"" + Number(height) + "\" fill=\"url(#tierlog-fill-" +
          std::to_string(series % kFills.size()) + ")\" stroke=\"" + std::string(kInk) +
          "\" stroke-width=\"1\"/>\n";
}

}  // namespace

// Later elements paint over earlier ones, so the background comes first, then the axis lines, the
// bars and the legend. Bars and legend swatches both pass the series index to Rect(), which keeps
// their patterns matching.
std::string DayChartSvg(const DayChart& chart) {
  const int height =
      kLegendTop +
      static_cast<int>(kLegendRow * ((chart.series.size() + kLegendColumns - 1) / kLegendColumns));
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" width=\"" +
                    std::to_string(kWidth) + "\" height=\"" + std::to_string(height) +
                    "\" viewBox=\"0 0 " + std::to_string(kWidth) + " " + std::to_string(height) +
                    "\" aria-labelledby=\"tierlog-chart-title tierlog-chart-desc\""
                    " font-family=\"DejaVu Sans Mono, Liberation Mono, Courier New, monospace\""
                    " fill=\"" +
                    std::string(kInk) + "\">\n";
  out += "<title id=\"tierlog-chart-title\">Calls per day";
  if (!chart.days.empty()) {
    out += ", " + chart.days.front().date + " to " + chart.days.back().date;
  }
  out += "</title>\n<desc id=\"tierlog-chart-desc\">";
  for (const DayChart::Day& day : chart.days) {
    int64_t total = 0;
    for (int64_t calls : day.calls) total += calls;
    out += day.date + ": " + std::to_string(total) + (total == 1 ? " call" : " calls");
    // A count with no series name is part of the total but is not listed.
    for (size_t s = 0; s < day.calls.size() && s < chart.series.size(); ++s) {
      if (day.calls[s] == 0) continue;
      out += ", " + std::to_string(day.calls[s]) + " ";
      AppendHtmlText(chart.series[s], &out);
    }
    out += ". ";
  }
  out += "</desc>\n<defs>\n";
  for (size_t f = 0; f < kFills.size(); ++f) {
    const Fill& fill = kFills[f];
    // With userSpaceOnUse the tile keeps its size of 8 units whatever the size of the bar it
    // fills.
    out += "<pattern id=\"tierlog-fill-" + std::to_string(f) +
           "\" width=\"8\" height=\"8\" patternUnits=\"userSpaceOnUse\">";
    if (fill.tile.empty()) {
      out += "<rect width=\"8\" height=\"8\" fill=\"" + std::string(fill.colour) + "\"/>";
    } else {
      out += "<rect width=\"8\" height=\"8\" fill=\"#000000\"/><path d=\"" +
             std::string(fill.tile) + "\" stroke=\"" + std::string(fill.colour) + "\" fill=\"" +
             std::string(fill.colour) + "\" stroke-width=\"1.5\"/>";
    }
    out += "</pattern>\n";
  }
  out += "</defs>\n";
  out += "<rect width=\"" + std::to_string(kWidth) + "\" height=\"" + std::to_string(height) +
         "\" fill=\"#000000\"/>\n";
  Text(kWidth / 2.0, 24, "middle", 16, "Calls per day", &out);

  int64_t most = 0;
  for (const DayChart::Day& day : chart.days) {
    int64_t total = 0;
    // Negative counts are left out here as in the bars below, so no bar can rise above the top of
    // the axis.
    for (int64_t calls : day.calls) total += std::max<int64_t>(calls, 0);
    most = std::max(most, total);
  }
  const int64_t step = TickStep(std::max<int64_t>(most, 1));
  // The highest total rounded up to a whole step: 11 calls give a step of 5 and a top of 15.
  // Taking at least 1 keeps the scale from dividing by zero when there are no calls.
  const int64_t top = (std::max<int64_t>(most, 1) + step - 1) / step * step;
  const double scale = (kPlotBottom - kPlotTop) / static_cast<double>(top);
  for (int64_t tick = 0; tick <= top; tick += step) {
    const double y = kPlotBottom - static_cast<double>(tick) * scale;
    out += "<line x1=\"" + std::to_string(kPlotLeft) + "\" y1=\"" + Number(y) + "\" x2=\"" +
           std::to_string(kPlotRight) + "\" y2=\"" + Number(y) + "\" stroke=\"" +
           std::string(tick == 0 ? kInk : kAxis) + "\" stroke-width=\"1\"" +
           (tick == 0 ? "" : " stroke-dasharray=\"2 4\"") + "/>\n";
    Text(kPlotLeft - 6, y + 4, "end", 12, std::to_string(tick), &out);
  }

  // Days share the width equally; the bar takes 70 percent of its slot and is centred in it.
  // Counting at least one day avoids a division by zero.
  const double slot =
      (kPlotRight - kPlotLeft) / static_cast<double>(std::max<size_t>(chart.days.size(), 1));
  const double bar = slot * 0.7;
  for (size_t d = 0; d < chart.days.size(); ++d) {
    const DayChart::Day& day = chart.days[d];
    const double x = kPlotLeft + static_cast<double>(d) * slot + (slot - bar) / 2;
    double y = kPlotBottom;
    int64_t total = 0;
    for (size_t s = 0; s < day.calls.size(); ++s) {
      if (day.calls[s] <= 0) continue;
      const double h = static_cast<double>(day.calls[s]) * scale;
      // `y` is the top of the stack so far. With an axis top of 10 the scale is 23, so counts of 4
      // and 6 take 92 and 138 units and `y` goes from 278 to 186 to 48.
      y -= h;
      Rect(x, y, bar, h, s, &out);
      total += day.calls[s];
    }
    if (total > 0) Text(x + bar / 2, y - 4, "middle", 10, std::to_string(total), &out);
    // The day of the month under each bar; the month too under the first
    // and under each first day.
    const std::string& date = day.date;
    // `date` must hold at least three characters, or substr() throws. "04-01-94" gives "01" here
    // and "04-01" below.
    Text(x + bar / 2, kPlotBottom + 14, "middle", 10, date.substr(3, 2), &out);
    if (d == 0 || date.substr(3, 2) == "01") {
      Text(x + bar / 2, kPlotBottom + 28, "middle", 10, date.substr(0, 5), &out);
    }
  }

  for (size_t s = 0; s < chart.series.size(); ++s) {
    const double x =
        kPlotLeft + static_cast<double>(s % kLegendColumns) * ((kPlotRight - kPlotLeft) / 3.0);
    // The row must come from integer division before the multiplication: series 4 gives 4 / 3 * 22
    // = 22, so it sits in the second row at y = 348.
    const double y = kLegendTop - 14 + static_cast<double>(s / kLegendColumns * kLegendRow);
    Rect(x, y, 28, 14, s, &out);
    Text(x + 36, y + 12, "start", 14, chart.series[s], &out);
  }
  out += "</svg>\n";
  return out;
}

}  // namespace tierlog
