// The code page 437 glyph table and its UTF-8 form.
#include "console/cp437.h"

#include <array>
#include <cstdint>

namespace tierlog {
namespace {

// Glyphs of bytes 0..31 (byte 0 is shown as a blank).
constexpr char32_t kLow[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 0..7
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 8..15
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 16..23
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 24..31
};

// Glyphs of bytes 128..255.
constexpr char32_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 128..135
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 136..143
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 144..151
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 152..159
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 160..167
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 168..175
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 176..183
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // 184..191
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 192..199
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 200..207
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 208..215
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // 216..223
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 224..231
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // 232..239
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 240..247
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // 248..255
};

// Neither table covers this byte: kLow stops at 31, kHigh starts at 128, and 32 to 126 stand for
// themselves.
constexpr char32_t kDelete = 0x2302;  // byte 127

// `byte` must be below 256, since kHigh is indexed without a check. Byte 0x82 (130) is past 127,
// so it takes kHigh[2], U+00E9.
constexpr char32_t CodePointOf(unsigned byte) {
  if (byte < 32) return kLow[byte];
  if (byte < 127) return static_cast<char32_t>(byte);
  if (byte == 127) return kDelete;
  return kHigh[byte - 128];
}

// Every glyph lies in the Basic Multilingual Plane: at most three UTF-8 bytes.
struct Utf8Glyph {
  std::array<char, 3> bytes{};
  uint8_t length = 0;
};

// Picks the shortest UTF-8 form by the size of `code`: seven bits fit one byte, eleven fit two,
// sixteen fit three. There is no four-byte form, so `code` must not exceed U+FFFF.
constexpr Utf8Glyph Encode(char32_t code) {
  Utf8Glyph glyph;
  if (code < 0x80) {
    glyph.bytes[0] = static_cast<char>(code);
    glyph.length = 1;
  } else if (code < 0x800) {
    // For U+00E9, 0xE9 >> 6 is 3, giving 0xC3, and the low six bits, 0x29, give 0xA9.
    glyph.bytes[0] = static_cast<char>(0xC0 | (code >> 6));
    glyph.bytes[1] = static_cast<char>(0x80 | (code & 0x3F));
    glyph.length = 2;
  } else {
    // U+263A splits into 2, 0x18 and 0x3A, so its bytes are E2 98 BA.
    glyph.bytes[0] = static_cast<char>(0xE0 | (code >> 12));
    glyph.bytes[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    glyph.bytes[2] = static_cast<char>(0x80 | (code & 0x3F));
    glyph.length = 3;
  }
  return glyph;
}

constexpr std::array<Utf8Glyph, 256> BuildTable() {
  std::array<Utf8Glyph, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) table[byte] = Encode(CodePointOf(byte));
  return table;
}

// Built at compile time, so a lookup works even from the constructors of other static objects.
constexpr std::array<Utf8Glyph, 256> kGlyphs = BuildTable();

}  // namespace

char32_t Cp437CodePoint(unsigned char byte) { return CodePointOf(byte); }

std::string_view Cp437Glyph(unsigned char byte) {
  const Utf8Glyph& glyph = kGlyphs[byte];
  // The view points into kGlyphs, which lives as long as the program. No terminating NUL is
  // promised, so callers must go by its length.
  return std::string_view(glyph.bytes.data(), glyph.length);
}

void AppendCp437AsUtf8(std::string_view bytes, std::string* out) {
  for (char c : bytes) {
    // Where char is signed, byte 0x82 would be negative and index before the table; the cast
    // brings it to 130.
    const Utf8Glyph& glyph = kGlyphs[static_cast<unsigned char>(c)];
    out->append(glyph.bytes.data(), glyph.length);
  }
}

}  // namespace tierlog
