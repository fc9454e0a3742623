// The records of one run. Each phase receives the ones it reads or fills
// explicitly; nothing here is global.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tierlog {

// Settings from the command line, set once at start-up.
struct RunOptions {
  std::string sharing_text = "OFF";       // "ON" with /S
  std::string page_end_text;              // form feed with /F, "@WAIT@" with /G
  std::array<std::string, 8> color_code;  // PCBoard colour codes with /G
  std::string pause_off_text;             // "@POFF@" with /G
  std::string pause_on_text;              // "@PON@" with /G
  std::string clear_text;                 // "@CLS@" with /G
  int16_t tab_shift = 0;                  // 4 with /G

  bool colors_on() const { return !color_code[6].empty(); }
};

}  // namespace tierlog
