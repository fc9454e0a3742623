// Folding ASCII letters.
#include "common/ascii_case.h"

namespace tierlog {
namespace {

char UpperAsciiLetter(char c) {
  // Where char is signed, bytes above 127 are negative and fall below 'a', so they pass through
  // unchanged.
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperAsciiLetter(c);
  return upper;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  // The loop indexes both texts by a's length, so unequal lengths must leave first.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperAsciiLetter(a[i]) != UpperAsciiLetter(b[i])) return false;
  }
  return true;
}

}  // namespace tierlog
