#include "display/day_chart.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tierlog {
namespace {

size_t Count(const std::string& text, std::string_view what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

// The value of the attribute `name` of the element that starts at `at`.
std::string Attribute(const std::string& svg, size_t at, std::string_view name) {
  const size_t start = svg.find(" " + std::string(name) + "=\"", at) + name.size() + 3;
  return svg.substr(start, svg.find('"', start) - start);
}

const DayChart kChart = {
    .series = {"Visitors", "Members <&>", "Sys\x82ps"},
    .days = {{"03-30-94", {2, 0, 1}}, {"03-31-94", {0, 0, 0}}, {"04-01-94", {4, 6, 0}}},
};

TEST(DayChart, EachDayIsABarOfItsSeriesAndItsTotal) {
  const std::string svg = DayChartSvg(kChart);
  EXPECT_TRUE(svg.starts_with("<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"img\""));
  EXPECT_TRUE(svg.ends_with("</svg>\n"));
  EXPECT_EQ(svg.find("<script"), std::string::npos);
  // A segment per count above 0, and a swatch per series in the legend.
  EXPECT_EQ(Count(svg, "fill=\"url(#tierlog-fill-0)\""), 2u + 1);
  EXPECT_EQ(Count(svg, "fill=\"url(#tierlog-fill-1)\""), 1u + 1);
  EXPECT_EQ(Count(svg, "fill=\"url(#tierlog-fill-2)\""), 1u + 1);
  // The totals above the bars.
  EXPECT_NE(svg.find(">10</text>"), std::string::npos);
  EXPECT_NE(svg.find(">3</text>"), std::string::npos);
  // Days under the bars, the month under the first and under a first day.
  EXPECT_NE(svg.find(">30</text>"), std::string::npos);
  EXPECT_NE(svg.find(">03-30</text>"), std::string::npos);
  EXPECT_NE(svg.find(">04-01</text>"), std::string::npos);
  EXPECT_EQ(svg.find(">03-31</text>"), std::string::npos);
  // Names as their glyphs, escaped; the description says every number.
  EXPECT_NE(svg.find(">Members &lt;&amp;&gt;</text>"), std::string::npos);
  EXPECT_NE(svg.find(">Sys\u00e9ps</text>"), std::string::npos);
  EXPECT_NE(svg.find("<title id=\"tierlog-chart-title\">Calls per day, 03-30-94 to 04-01-94"),
            std::string::npos);
  EXPECT_NE(svg.find("03-30-94: 3 calls, 2 Visitors, 1 Sys\u00e9ps. 03-31-94: 0 calls. "
                     "04-01-94: 10 calls, 4 Visitors, 6 Members &lt;&amp;&gt;. "),
            std::string::npos);
}

TEST(DayChart, TheSegmentsOfABarStackUpToItsTotal) {
  const std::string svg = DayChartSvg(kChart);
  // The segments of the last bar, from its foot up.
  std::vector<double> tops, heights;
  for (size_t at = svg.find("<rect", svg.find("</defs>")); at != std::string::npos;
       at = svg.find("<rect", at + 1)) {
    if (Attribute(svg, at, "fill").starts_with("url(") && Attribute(svg, at, "width") != "28") {
      tops.push_back(std::stod(Attribute(svg, at, "y")));
      heights.push_back(std::stod(Attribute(svg, at, "height")));
    }
  }
  ASSERT_EQ(tops.size(), 4u);
  EXPECT_NEAR(tops[2] + heights[2], 278, 0.1);      // the foot of the plot
  EXPECT_NEAR(tops[3] + heights[3], tops[2], 0.1);  // stacked on it
  EXPECT_NEAR(tops[3], 48, 0.1);                    // 10 of 10: the top
  EXPECT_NEAR(heights[2] / heights[3], 4.0 / 6, 0.01);
}

TEST(DayChart, EverySeriesHasAPatternOfItsOwn) {
  DayChart many;
  for (int s = 0; s < 10; ++s) many.series.push_back("S" + std::to_string(s));
  const std::string svg = DayChartSvg(many);
  std::set<std::string> tiles;
  std::set<std::string> colours;
  for (int f = 0; f < 10; ++f) {
    const size_t at = svg.find("<pattern id=\"tierlog-fill-" + std::to_string(f) + "\"");
    ASSERT_NE(at, std::string::npos);
    const std::string pattern = svg.substr(at, svg.find("</pattern>", at) - at);
    const size_t path = pattern.find("<path");
    tiles.insert(path == std::string::npos ? "" : Attribute(pattern, path, "d"));
    colours.insert(pattern.substr(pattern.rfind("fill=\"#")));
  }
  EXPECT_EQ(tiles.size(), 10u);
  EXPECT_EQ(colours.size(), 10u);
}

}  // namespace
}  // namespace tierlog
