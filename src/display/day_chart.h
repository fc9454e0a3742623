// A chart of calls per day, drawn as inline SVG for the web page: a bar per
// day, stacked by subcategory, each subcategory filled with a pattern of its
// own as well as a colour, the day's total written above its bar and a
// legend of the patterns below, so that it reads without colour too. No
// script, no other file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tierlog {

struct DayChart {
  // The subcategories' names as the configuration gives them (bytes shown
  // as their glyphs), from the foot of each bar up.
  std::vector<std::string> series;
  struct Day {
    std::string date;            // "MM-DD-YY"
    std::vector<int64_t> calls;  // one count per series, none below 0
  };
  std::vector<Day> days;  // in order, one bar each
};

// The chart as an <svg> element, 80 columns of the page's text wide, with a
// title and a description for readers that do not see it. Up to ten series
// have patterns of their own; further ones take them again.
std::string DayChartSvg(const DayChart& chart);

}  // namespace tierlog
