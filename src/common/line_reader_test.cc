#include "common/line_reader.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tierlog {
namespace {

// A source that hands out its text a few bytes at a time, so that lines and
// their CR LF pairs straddle buffer refills.
class DribbleSource : public ByteSource {
 public:
  DribbleSource(std::string_view text, size_t step) : text_(text), step_(step) {}
  size_t Read(char* buffer, size_t size) override {
    size_t count = std::min({size, step_, text_.size() - position_});
    text_.copy(buffer, count, position_);
    position_ += count;
    return count;
  }

 private:
  std::string_view text_;
  size_t step_;
  size_t position_ = 0;
};

std::vector<std::string> Lines(std::string_view text, size_t step = 1 << 20,
                               size_t buffer = 16) {
  DribbleSource source(text, step);
  LineReader reader(&source, buffer);
  std::vector<std::string> lines;
  std::string_view line;
  while (reader.ReadLine(&line)) lines.emplace_back(line);
  return lines;
}

using L = std::vector<std::string>;

TEST(LineReader, LineEndRules) {
  struct Case {
    std::string_view text;
    L expected;
  };
  const Case kCases[] = {
      {"", {}},
      {"abc", {"abc"}},
      {"abc\r\n", {"abc"}},
      {"abc\r\ndef\r\n", {"abc", "def"}},
      {"abc\rdef", {"abc", "def"}},
      {"\r\n\r\n", {"", ""}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"a\nb\r\n", {"a\nb"}},                 // a lone LF stays in the line
      {"a\n\rb\r\n", {"a\n\rb"}},             // and so does a CR right after it
      {"a\r\n\nb\r", {"a", "\nb"}},
      {"a\r\n\rb", {"a", "", "b"}},
      {std::string_view("a\0b\r\n\0c", 8), {"ab", "c"}},  // NULs dropped
      {"ab\x1a" "cd\r\nef", {"ab"}},          // Ctrl-Z ends the text
      {"ab\r\n\x1a\r\n", {"ab"}},
      {std::string_view("a\n\0\rb\r", 6), {"a\n\rb"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(Lines(c.text), c.expected);
    for (size_t step : {1, 2, 3}) EXPECT_EQ(Lines(c.text, step, 2), c.expected);
  }
}

TEST(LineReader, LinesHaveNoLengthLimit) {
  std::string long_line(1 << 20, 'x');
  std::string text = "short\r\n" + long_line + "\r\nend";
  EXPECT_EQ(Lines(text, 4096, 16), (L{"short", long_line, "end"}));
}

TEST(ReadAllText, StopsAtCtrlZAndDropsNuls) {
  std::string text("a\0b\r\nc\x1a" "d", 8);
  StringSource source(text);
  EXPECT_EQ(ReadAllText(&source), "ab\r\nc");
}

}  // namespace
}  // namespace tierlog
