#include "common/line_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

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

// The lines of `text` read with ReadLine for the first `by_read_line` lines
// and with ForEachLine for the rest.
std::vector<std::string> Lines(std::string_view text, size_t step = 1 << 20, size_t buffer = 16,
                               size_t by_read_line = SIZE_MAX) {
  DribbleSource source(text, step);
  LineReader reader(&source, buffer);
  std::vector<std::string> lines;
  std::string_view line;
  while (lines.size() < by_read_line && reader.ReadLine(&line)) lines.emplace_back(line);
  if (lines.size() == by_read_line) {
    reader.ForEachLine([&lines](std::string_view l) { lines.emplace_back(l); });
  }
  return lines;
}

// The line rules applied a character at a time, as a reference.
std::vector<std::string> ReferenceLines(std::string_view raw) {
  std::string text;
  for (char c : raw) {
    if (c == '\x1a') break;
    if (c != '\0') text += c;
  }
  std::vector<std::string> lines;
  std::string current;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && (current.empty() || current.back() != '\n')) {
      lines.push_back(current);
      current.clear();
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      current += text[i];
    }
  }
  if (!current.empty()) lines.push_back(current);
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
      {"a\nb\r\n", {"a\nb"}},      // a lone LF stays in the line
      {"a\n\rb\r\n", {"a\n\rb"}},  // and so does a CR right after it
      {"a\r\n\nb\r", {"a", "\nb"}},
      {"a\r\n\rb", {"a", "", "b"}},
      {std::string_view("a\0b\r\n\0c", 8), {"ab", "c"}},  // NULs dropped
      {"ab\x1a"
       "cd\r\nef",
       {"ab"}},  // Ctrl-Z ends the text
      {"ab\r\n\x1a\r\n", {"ab"}},
      {std::string_view("a\n\0\rb\r", 6), {"a\n\rb"}},
      // A read that brings only NULs between a CR and its LF.
      {std::string_view("a\r\0\nb", 5), {"a", "b"}},
      {std::string_view("a\r\0\0\0\nb\r\0\n\0", 11), {"a", "b"}},
      {std::string_view("\0\0\0\0\0", 5), {}},
      {"ab\r\x1a\nc", {"ab"}},
      {"\r", {""}},
      {"\n", {"\n"}},
      {"\n\r\n", {"\n\r\n"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(Lines(c.text), c.expected);
    EXPECT_EQ(ReferenceLines(c.text), c.expected);
    for (size_t step : {1, 2, 3}) {
      EXPECT_EQ(Lines(c.text, step, 2), c.expected);
      // Block-wise from the start, and after one line read singly.
      EXPECT_EQ(Lines(c.text, step, 2, 0), c.expected);
      EXPECT_EQ(Lines(c.text, step, 2, 1), c.expected);
    }
  }
}

// Random texts rich in line ends, NULs and now and then a Ctrl-Z, read in
// reads of random sizes: both ways of reading give the reference's lines,
// with each block search the host can run.
class BlockSearchTest : public ::testing::TestWithParam<BlockSearch> {
 protected:
  void SetUp() override {
    if (!UseBlockSearch(GetParam())) GTEST_SKIP() << "not on this host";
  }
  void TearDown() override {
    // Back to the fastest one.
    if (!UseBlockSearch(BlockSearch::kAvx2) && !UseBlockSearch(BlockSearch::kSse2)) {
      UseBlockSearch(BlockSearch::kPortable);
    }
  }
};

INSTANTIATE_TEST_SUITE_P(LineReader, BlockSearchTest,
                         ::testing::Values(BlockSearch::kPortable, BlockSearch::kSse2,
                                           BlockSearch::kAvx2));

TEST_P(BlockSearchTest, BlockWiseReadingMatchesReadLine) {
  std::mt19937 random(1991);
  const char kAlphabet[] = {'a', 'b', '\r', '\n', '\r', '\n', '\0', ' ', '-', '*'};
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    // Mostly short texts; now and then one that spans several blocks.
    const size_t size = round % 20 == 0 ? 40000 + random() % 40000 : random() % 300;
    std::string text;
    for (size_t i = 0; i < size; ++i) {
      text += random() % 2 == 0 ? 'x' : kAlphabet[random() % sizeof kAlphabet];
    }
    if (round % 7 == 0 && !text.empty()) text[random() % text.size()] = '\x1a';
    // Long NUL runs, so that whole reads may bring nothing else.
    if (round % 5 == 0 && !text.empty()) text.insert(random() % text.size(), random() % 64, '\0');
    const std::vector<std::string> expected = ReferenceLines(text);
    const size_t step = 1 + random() % (round % 2 == 0 ? 8 : 70000);
    const size_t buffer = round % 3 == 0 ? 16 : 1 + random() % 70000;
    EXPECT_EQ(Lines(text, step, buffer), expected);
    EXPECT_EQ(Lines(text, step, buffer, 0), expected);
    EXPECT_EQ(Lines(text, step, buffer, random() % 5), expected);
  }
}

TEST(LineReader, BlockWiseLinesHaveNoLengthLimit) {
  std::string long_line(1 << 20, 'x');
  long_line[1000] = '\n';  // an LF stays in the line, and the CR after it
  long_line[1001] = '\r';
  std::string text = "short\r\n" + long_line + "\r\nend";
  EXPECT_EQ(Lines(text, 4096, 16, 0), (L{"short", long_line, "end"}));
}

TEST(LineReader, LinesHaveNoLengthLimit) {
  std::string long_line(1 << 20, 'x');
  std::string text = "short\r\n" + long_line + "\r\nend";
  EXPECT_EQ(Lines(text, 4096, 16), (L{"short", long_line, "end"}));
}

TEST(ReadAllText, StopsAtCtrlZAndDropsNuls) {
  std::string text(
      "a\0b\r\nc\x1a"
      "d",
      8);
  StringSource source(text);
  EXPECT_EQ(ReadAllText(&source), "ab\r\nc");
}

}  // namespace
}  // namespace tierlog
