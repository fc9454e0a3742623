#include "common/ascii_case.h"

#include <gtest/gtest.h>

#include <string>

namespace tierlog {
namespace {

// The letters next to A-Z and a-z ("@", "[", "`", "{") and bytes above 127
// are no letters.
TEST(AsciiCase, FoldsOnlyAsciiLetters) {
  struct Case {
    std::string_view a, b;
    bool equal;
  };
  constexpr Case kCases[] = {
      {"MY.CFG", "my.cfg", true},
      {"Caller1", "cALLER1", true},
      {"", "", true},
      {"abc", "abcd", false},
      {"a[", "A{", false},
      {"\xc3\xa9", "\xc3\x89", false},
      {"@", "`", false},
      {"Z", "z", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.a) + " / " + std::string(c.b));
    EXPECT_EQ(EqualIgnoringAsciiCase(c.a, c.b), c.equal);
  }
  EXPECT_EQ(UpperAscii(std::string_view("az@[`{AZ\xe9\0z", 12)),
            std::string_view("AZ@[`{AZ\xe9\0Z", 12));
}

}  // namespace
}  // namespace tierlog
