/*
 * Checks the glyph table from three sides: selected bytes against known characters, all 256 bytes
 * for the properties the screen relies on, and the append function on a mixed string. The full
 * sweep decodes each glyph with a small strict decoder written here, so the UTF-8 form is verified
 * independently and then compared with the code point function.
 */
#include "console/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tierlog {
namespace {

TEST(Cp437, KnownGlyphs) {
  struct Case {
    int byte;
    std::string_view utf8;
  };
  constexpr Case kCases[] = {
      {0, " "},        {1, "\u263A"},   {3, "\u2665"},   {7, "\u2022"},   {9, "\u25CB"},
      {10, "\u25D9"},  {12, "\u2640"},  {13, "\u266A"},  {16, "\u25BA"},  {26, "\u2192"},
      {27, "\u2190"},  {31, "\u25BC"},  {32, " "},       {65, "A"},       {126, "~"},
      {127, "\u2302"}, {128, "\u00C7"}, {155, "\u00A2"}, {158, "\u20A7"}, {159, "\u0192"},
      {169, "\u2310"}, {176, "\u2591"}, {179, "\u2502"}, {196, "\u2500"}, {201, "\u2554"},
      {219, "\u2588"}, {224, "\u03B1"}, {225, "\u00DF"}, {227, "\u03C0"}, {236, "\u221E"},
      {249, "\u2219"}, {250, "\u00B7"}, {252, "\u207F"}, {254, "\u25A0"}, {255, "\u00A0"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.byte);
    EXPECT_EQ(Cp437Glyph(static_cast<unsigned char>(c.byte)), c.utf8);
  }
}

// Decodes one UTF-8 sequence of at most three bytes; -1 when it is malformed.
long DecodeUtf8(std::string_view bytes) {
  // The cast matters where char is signed: bytes from 0x80 up would otherwise be negative and pass
  // the ASCII test.
  auto b = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() == 1 && b(0) < 0x80) return b(0);
  if (bytes.size() == 2 && (b(0) & 0xE0) == 0xC0 && (b(1) & 0xC0) == 0x80) {
    long code = ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    // Rejects overlong forms. C1 81 would decode to 0x41, which belongs in one byte.
    return code >= 0x80 ? code : -1;
  }
  if (bytes.size() == 3 && (b(0) & 0xF0) == 0xE0 && (b(1) & 0xC0) == 0x80 &&
      (b(2) & 0xC0) == 0x80) {
    long code = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    // The same rule for three bytes: anything below 0x800 fits in two.
    return code >= 0x800 ? code : -1;
  }
  return -1;
}

TEST(Cp437, EveryGlyphIsWellFormedPrintableAndDistinct) {
  std::set<long> seen;
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    unsigned char u = static_cast<unsigned char>(byte);
    long code = DecodeUtf8(Cp437Glyph(u));
    ASSERT_GE(code, 0);
    EXPECT_EQ(code, static_cast<long>(Cp437CodePoint(u)));
    // No C0 control, no DEL, no C1 control: nothing a terminal acts on.
    EXPECT_GE(code, 0x20);
    EXPECT_FALSE(code >= 0x7F && code <= 0x9F);
    if (byte >= 32 && byte <= 126) {
      EXPECT_EQ(code, byte);
    }
    // Byte 0 shares the blank's glyph; all the others are distinct.
    if (byte != 0) {
      // insert reports false when the code point was already there, which would mean two bytes
      // look the same on screen.
      EXPECT_TRUE(seen.insert(code).second);
    }
  }
}

TEST(Cp437, AppendKeepsOrderAndReplacesControls) {
  std::string out = "x";
  // The length of 8 keeps the NUL and what follows it. The x already in the string shows that the
  // function appends and does not overwrite.
  AppendCp437AsUtf8(std::string_view("A\0\x1b[2J\xb0\n", 8), &out);
  EXPECT_EQ(out, "xA \u2190[2J\u2591\u25D9");
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
}

}  // namespace
}  // namespace tierlog
