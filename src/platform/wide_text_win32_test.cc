// Names and console text between bytes and UTF-16.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/wide_text.h"

namespace tierlog {
namespace {

// The OEM code page's reading of `bytes`, as the system gives it.
std::wstring OemReading(std::string_view bytes) {
  std::wstring wide(bytes.size(), L'\0');
  int got = ::MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), static_cast<int>(bytes.size()),
                                  wide.data(), static_cast<int>(wide.size()));
  wide.resize(static_cast<size_t>(got > 0 ? got : 0));
  return wide;
}

TEST(WideText, ValidUtf8IsReadAsUtf8) {
  struct Case {
    std::string_view bytes;
    std::wstring_view wide;
  };
  const Case kCases[] = {
      {"", L""},
      {"C:\\PCB\\CALLER1", L"C:\\PCB\\CALLER1"},
      {"CALL\xc3\x89R", L"CALL\u00c9R"},              // two bytes
      {"\xe2\x94\x80\xe2\x96\x91", L"\u2500\u2591"},  // three bytes
      {"\xf0\x9f\x93\x9e", L"\U0001F4DE"},            // four bytes: a surrogate pair
      {std::string_view("a\0b", 3), std::wstring_view(L"a\0b", 3)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.bytes));
    EXPECT_EQ(WideFromBytes(c.bytes), c.wide);
    EXPECT_EQ(Utf8FromWide(c.wide), c.bytes);
  }
}

TEST(WideText, OtherBytesAreReadInTheOemCodePage) {
  // Not UTF-8: a lone continuation byte, a lead byte without its follower,
  // an over-long form. The whole text is read byte by byte.
  for (std::string_view bytes : {"CALL\x90R", "LOG\xc3", "\xc0\xaf", "\x82\xe9"}) {
    SCOPED_TRACE(std::string(bytes));
    std::wstring expected = OemReading(bytes);
    ASSERT_EQ(expected.size(), bytes.size());
    EXPECT_EQ(WideFromBytes(bytes), expected);
  }
}

TEST(WideText, UnpairedSurrogateBecomesTheReplacementCharacter) {
  const wchar_t lone[] = {L'a', static_cast<wchar_t>(0xD800), L'b'};
  EXPECT_EQ(Utf8FromWide(std::wstring_view(lone, 3)),
            "a\xef\xbf\xbd"
            "b");
}

}  // namespace
}  // namespace tierlog
