/*
 * Checks the text cuts, the search and the trims on short literals. Cuts past the end must shorten
 * quietly, while a negative count or a position below 1 must raise Error(5).
 */
#include "common/text_cut.h"

#include <gtest/gtest.h>

#include "support/expect_error.h"

namespace tierlog {
namespace {

using test::ExpectError;

TEST(TextCut, CutsGiveWhatIsThere) {
  EXPECT_EQ(FirstChars("abcdef", 3), "abc");
  EXPECT_EQ(FirstChars("ab", 3), "ab");
  EXPECT_EQ(FirstChars("ab", 0), "");
  EXPECT_EQ(LastChars("abcdef", 2), "ef");
  EXPECT_EQ(LastChars("ab", 5), "ab");
  EXPECT_EQ(MidChars("abcdef", 2, 3), "bcd");
  EXPECT_EQ(MidChars("abcdef", 5, 10), "ef");
  // Position 7 is one past the last character: not an error, just empty.
  EXPECT_EQ(MidChars("abcdef", 7, 1), "");
  EXPECT_EQ(MidChars("abcdef", 20), "");
  EXPECT_EQ(MidChars("abcdef", 3), "cdef");
}

TEST(TextCut, NegativeCountIsIllegalFunctionCall) {
  ExpectError(5, [] { FirstChars("abc", -1); });
  ExpectError(5, [] { LastChars("abc", -1); });
  ExpectError(5, [] { MidChars("abc", 1, -1); });
  // Here the count is valid and the position is not; positions start at 1, so 0 raises the same
  // error.
  ExpectError(5, [] { MidChars("abc", 0, 1); });
}

TEST(TextCut, FindGivesOneBasedPositionOrZero) {
  EXPECT_EQ(FindText("MY.CFG/G", "/"), 7u);
  EXPECT_EQ(FindText("abc", "x"), 0u);
  EXPECT_EQ(FindText("a NEW USER", "NEW USER"), 3u);
  EXPECT_EQ(FindText("new user", "NEW USER"), 0u);  // case matters
}

TEST(TextCut, TrimsOnlyBlanks) {
  // The tab stops the trim, and the blank at the other end stays.
  EXPECT_EQ(TrimLeadingBlanks("  \tx "), "\tx ");
  EXPECT_EQ(TrimTrailingBlanks(" x\t  "), " x\t");
  EXPECT_EQ(TrimLeadingBlanks("   "), "");
  EXPECT_EQ(TrimTrailingBlanks("   "), "");
}

}  // namespace
}  // namespace tierlog
