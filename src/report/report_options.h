// What the command line's switches make of the report: how a section ends
// its display page, and whether PCBoard colour codes and display macros are
// written. Every text the report takes from them is derived here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tierlog {

// How a report section ends its display page.
enum class PageEnd : uint8_t {
  kNone,      // nothing: a plain text file
  kFormFeed,  // /F: a form feed
  kWait,      // /G: "@WAIT@", whether or not /F is given too
};

// ColorCode[0..7] with /G.
inline constexpr std::array<std::string_view, 8> kGraphicsColorCodes = {
    "@X03", "@X07", "@X09", "@X0A", "@X0B", "@X0C", "@X0E", "@X0F",
};

struct ReportOptions {
  PageEnd page_end = PageEnd::kNone;
  bool graphics = false;  // /G: colour codes and display macros, columns shifted

  // PageEndText: empty, a form feed or "@WAIT@".
  std::string_view PageEndText() const {
    switch (page_end) {
      case PageEnd::kNone: break;
      case PageEnd::kFormFeed: return "\f";
      case PageEnd::kWait: return "@WAIT@";
    }
    return {};
  }
  // ColorCode[index] for an index 0..7; empty without graphics.
  std::string_view ColorCode(size_t index) const {
    return graphics ? kGraphicsColorCodes[index] : std::string_view();
  }
  // PauseOffText, PauseOnText and ClearText: the display macros, empty
  // without graphics.
  std::string_view PauseOffText() const { return graphics ? "@POFF@" : ""; }
  std::string_view PauseOnText() const { return graphics ? "@PON@" : ""; }
  std::string_view ClearText() const { return graphics ? "@CLS@" : ""; }
  // TabShift: the columns a colour code in front of a line takes, which
  // PCBoard removes before it shows the line.
  int16_t TabShift() const { return graphics ? 4 : 0; }
};

}  // namespace tierlog
