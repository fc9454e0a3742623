#include "config/item_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"

namespace tierlog {
namespace {

using Items = std::vector<std::string>;

TEST(ItemReader, FirstLineEndsAtTheFirstCrNotAfterAnLf) {
  struct Case {
    std::string_view text;
    std::string_view line;
    std::string_view rest;
  };
  const Case kCases[] = {
      {"C:\\PCB\\CALLER,1,2\r\nREPORT", "C:\\PCB\\CALLER,1,2", "REPORT"},
      {"  LOG ,1  \r\n", "  LOG ,1  ", ""},
      {"LOG", "LOG", ""},
      {"\r\nX", "", "X"},
      {"A\nB\r\nC", "A\nB", "C"},
      {"A\n\rB\rC", "A\n\rB", "C"},  // the CR after an LF stays in the line
      {"A\n\r\rC", "A\n\r", "C"},    // the next CR ends it
      {"A\r\r\nC", "A", "\r\nC"},    // only an LF directly after is consumed
      {"\n\r", "\n\r", ""},
      {std::string_view("\xff\x01\x80\r\n", 5), "\xff\x01\x80", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    ItemReader reader(c.text);
    EXPECT_EQ(reader.ReadFirstLine(), c.line);
    EXPECT_EQ(reader.Remaining(), c.rest);
  }
}

TEST(ItemReader, FirstLineOfEmptyTextIsInputPastEnd) {
  ItemReader reader("");
  try {
    reader.ReadFirstLine();
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.code(), ErrorCode::kInputPastEndOfFile);
  }
}

// Reads items until the text is used up; `failed` tells whether the last
// read raised error 62.
Items ReadAll(std::string_view text, bool* failed) {
  ItemReader reader(text);
  Items items;
  *failed = false;
  try {
    while (!reader.AtEnd()) items.push_back(reader.ReadItem());
  } catch (const Error& error) {
    EXPECT_EQ(error.code(), ErrorCode::kInputPastEndOfFile);
    *failed = true;
  }
  return items;
}

TEST(ItemReader, SplitsItemsByTheQuotedAndUnquotedRules) {
  struct Case {
    std::string_view text;
    Items items;
    bool fails = false;
  };
  const Case kCases[] = {
      {"a,b\r\nc", {"a", "b", "c"}},
      {"a,,b", {"a", "", "b"}},
      {",\r\n", {"", ""}},
      {"10 Regular, paying\r\n", {"10 Regular", "paying"}},
      // Quoted items keep commas, blanks and line ends.
      {"\"10 Regular, paying  \"\r\nx", {"10 Regular, paying  ", "x"}},
      {"\"a\r\nb\",c", {"a\r\nb", "c"}},
      // After the closing quote: blanks, then a comma or CR LF.
      {"\"x\"   ,y", {"x", "y"}},
      {"\"x\"  \r\ny", {"x", "y"}},
      {"\"x\"\ry", {"x", "y"}},
      {"\"x\"y,z", {"x", "y", "z"}},  // anything else begins the next item
      {"\"x\"  ", {"x"}},
      // The end of the text inside quotes ends the item.
      {"\"abc, d", {"abc, d"}},
      {"\"", {""}},
      // Unquoted: an LF is dropped, and a CR directly after it too.
      {"ab\ncd,e", {"abcd", "e"}},
      {"ab\n\rcd\r\ne", {"abcd", "e"}},
      {"ab\n\r\rc", {"ab", "c"}},
      {"ab\n\r\ncd", {"abcd"}},
      {"a,\nb", {"a", "b"}},
      {"a\r\r\nb", {"a", "", "b"}},
      // Leading blanks and tabs go, trailing blanks go, trailing tabs stay.
      {"  \t x y  ,z", {"x y", "z"}},
      {"x\t ,y", {"x\t", "y"}},
      {"\t\t\r\n", {""}},
      // A quote after leading tabs: up to the next quote within the item.
      {"\t \"ab  \" junk,c", {"ab  ", "c"}},
      {"\t\"ab,c\"", {"ab", "c\""}},
      {"a,\n \"b c\"  d", {"a", "b c"}},
      {"\t\"ab  ", {"ab  "}},
      // Blanks with no item after them.
      {"a,   ", {"a"}, true},
      {"a\r\n  ", {"a"}, true},
      {" ", {}, true},
      // Every byte value but the separators survives.
      {std::string_view("\xff\x80\x01\t\x1a,\"\x7f,\x90\"", 11),
       {std::string("\xff\x80\x01\t\x1a"), std::string("\x7f,\x90")}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    bool failed;
    EXPECT_EQ(ReadAll(c.text, &failed), c.items);
    EXPECT_EQ(failed, c.fails);
  }
}

TEST(ItemReader, ReadItemAtTheEndIsInputPastEnd) {
  ItemReader reader("LOG\r\n");
  reader.ReadFirstLine();
  ASSERT_TRUE(reader.AtEnd());
  try {
    reader.ReadItem();
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.code(), ErrorCode::kInputPastEndOfFile);
  }
}

}  // namespace
}  // namespace tierlog
