// How the bytes of the screen are shown: each byte as its code page 437 glyph,
// encoded as UTF-8, so that no byte can reach a terminal as a control code.
#pragma once

#include <string>
#include <string_view>

namespace tierlog {

// The Unicode code point shown for `byte`: 32..126 are themselves, byte 0 is
// a blank, every other byte is its code page 437 glyph (1 is U+263A, 127 is
// U+2302, 255 is U+00A0). Never a control character.
char32_t Cp437CodePoint(unsigned char byte);

// The UTF-8 bytes of Cp437CodePoint(byte): one to three bytes.
std::string_view Cp437Glyph(unsigned char byte);

// Appends the shown form of every byte of `bytes` to *out.
void AppendCp437AsUtf8(std::string_view bytes, std::string* out);

}  // namespace tierlog
