// A laid-out display file shown on a terminal with its colours, or as plain
// text. Either way every byte is shown through its code page 437 glyph
// (UTF-8), so that no byte of the file reaches the output as a control code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "display/display_layout.h"

namespace tierlog {

// The SGR sequence for a text-mode attribute: "ESC[0;F;Bm", F the ANSI
// foreground (30-37, 90-97 for the bright colours 8-15), B the background
// (40-47, 100-107 for 8-15: a bright background, never blinking).
std::string AttributeSgr(uint8_t attribute);

// For a terminal: glyphs in the SGR colours of their attribute (the
// terminal's own colours before the first colour code), rows ended by CR LF,
// kClear as a clear screen and home in the terminal's own colours, kMore as
// a dim "-- more --" row and kPageRule as a dim row of 80 U+2500. Colours are
// reset before every row end and at the end, and a last row holding anything
// is ended, so the terminal is left in its own colours on a fresh row.
std::string TerminalForm(const std::vector<DisplayStep>& steps);

// The same rows as plain text: no escape sequences, rows ended by LF, kClear
// leaving no trace, kMore as "-- more --" and kPageRule as 80 U+2500.
std::string PlainForm(const std::vector<DisplayStep>& steps);

}  // namespace tierlog
