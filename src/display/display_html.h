// A display file as one standalone web page: inline CSS with the 16-colour
// text-mode palette, the rows in a monospace block 80 columns wide, no
// scripts and no other files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "display/display_codes.h"

namespace tierlog {

// Appends `bytes` as text of the page: each byte as its code page 437 glyph
// in UTF-8, with "&", "<" and ">" escaped.
void AppendHtmlText(std::string_view bytes, std::string* out);

// The title of the page for `pieces`, blanks trimmed, at most 80 bytes:
// - for a file that starts as the report does (its first line, blanks
//   trimmed, is the report's fixed title), its third line, which holds the
//   configured report title, or the fixed title when that line is blank;
// - otherwise the first line that is not blank;
// - empty when every line is blank.
// Lines end at line ends, "@WAIT@" and form feeds; codes are not text.
std::string DisplayPageTitle(const std::vector<DisplayPiece>& pieces);

// The whole page, UTF-8. The title is DisplayPageTitle(pieces), or
// `fallback_title` when that is empty. The rows are those of
// LayOutDisplay(pieces); glyphs are code page 437 as UTF-8 with "&", "<" and
// ">" escaped; text before the first colour code is light grey on black;
// "@WAIT@" and form feeds are a page rule; "@CLS@" leaves no trace; empty
// rows at the end are left out. `below`, where it is not empty, is markup
// put below the screen block (a chart), in a block of its own as wide.
std::string DisplayPageHtml(const std::vector<DisplayPiece>& pieces,
                            std::string_view fallback_title, std::string_view below = {});

}  // namespace tierlog
