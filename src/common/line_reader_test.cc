#include "common/line_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/line_by_line.h"
#include "support/reference_models.h"
#include "support/stepped_source.h"

namespace tierlog {
namespace {

using test::SteppedSource;

// The lines of `text` as the reader hands them out, read with `kernels`;
// *ctrl_z tells where the reader says they ended at a Ctrl-Z (-1: nowhere).
std::vector<std::string> Lines(std::string_view text, size_t step = 1 << 20, size_t buffer = 16,
                               const ByteKernels& kernels = HostKernels(),
                               int64_t* ctrl_z = nullptr) {
  SteppedSource source(text, step);
  LineReader reader(&source, buffer, kernels);
  std::vector<std::string> lines;
  test::ForEachLine(reader, [&lines](PaddedView line) { lines.emplace_back(line.view()); });
  EXPECT_EQ(reader.ended_at_ctrl_z(), reader.ctrl_z_offset() >= 0);
  if (ctrl_z != nullptr) *ctrl_z = reader.ctrl_z_offset();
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
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(model::Lines(c.text), c.expected);
    EXPECT_EQ(Lines(c.text), c.expected);
    for (size_t step : {1, 2, 3}) EXPECT_EQ(Lines(c.text, step, 2), c.expected);
  }
}

// Each set of byte kernels that the host runs, from the portable one on.
class LineReaderKernels : public testing::TestWithParam<KernelSet> {
 protected:
  void SetUp() override {
    kernels_ = KernelsFor(GetParam());
    if (kernels_ == nullptr) GTEST_SKIP() << "not on this host";
  }
  const ByteKernels* kernels_ = nullptr;
};

// Names the cases for the sets, as far as this build knows them.
std::string SetName(const testing::TestParamInfo<KernelSet>& set) {
  static constexpr const char* kNames[] = {"Portable", "Sse2", "Avx2"};
  return kNames[static_cast<int>(set.param)];
}

INSTANTIATE_TEST_SUITE_P(Each, LineReaderKernels,
                         testing::Values(KernelSet::kPortable, KernelSet::kSse2, KernelSet::kAvx2),
                         SetName);

// Random texts rich in line ends, NULs and now and then a Ctrl-Z, read in
// reads of random sizes: the reader gives the model's lines.
TEST_P(LineReaderKernels, RandomTextsGiveTheModelsLines) {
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
    const size_t step = 1 + random() % (round % 2 == 0 ? 8 : 70000);
    const size_t buffer = round % 3 == 0 ? 16 : 1 + random() % 70000;
    int64_t ctrl_z = 0;
    EXPECT_EQ(Lines(text, step, buffer, *kernels_, &ctrl_z), model::Lines(text));
    // Where the first Ctrl-Z stands among the bytes, NULs and all.
    const size_t first = text.find('\x1a');
    EXPECT_EQ(ctrl_z, first == std::string::npos ? -1 : static_cast<int64_t>(first));
  }
}

// The reader finds line ends a block of 16 KiB at a time and cleans a block
// of NULs only when it holds one: a CR as a block's last byte, with NULs and
// then its LF in the next block, still takes the LF.
TEST_P(LineReaderKernels, CrAtABlockEndTakesItsLfAcrossNuls) {
  for (size_t cr : {size_t{16383}, size_t{32767}, size_t{16382}, size_t{16384}}) {
    SCOPED_TRACE(cr);
    std::string text(cr, 'x');
    text += '\r';
    text.append(3, '\0');
    text += "\nnext\r\n";
    EXPECT_EQ(Lines(text, 1 << 20, 1 << 16, *kernels_), (L{std::string(cr, 'x'), "next"}));
  }
}

// A reader with a buffer limit hands out the lines that fit in it and
// raises for the first that does not.
TEST(LineReader, ALineBeyondTheBufferLimitRaises) {
  const std::string fits(1000, 'a');
  for (size_t limit : {size_t{1024}, size_t{1500}}) {
    SCOPED_TRACE(limit);
    const std::string text = fits + "\r\n" + fits + "\r\n" + std::string(1600, 'b') + "\r\n";
    SteppedSource source(text, 1 << 20);
    LineReader reader(&source, 16, HostKernels(), limit);
    std::vector<std::string> lines;
    EXPECT_THROW(
        test::ForEachLine(reader, [&lines](PaddedView line) { lines.emplace_back(line.view()); }),
        LineTooLong);
    EXPECT_EQ(lines, (L{fits, fits}));
  }
}

TEST_P(LineReaderKernels, LinesHaveNoLengthLimit) {
  std::string long_line(1 << 20, 'x');
  long_line[1000] = '\n';  // an LF stays in the line, and the CR after it
  long_line[1001] = '\r';
  std::string text = "short\r\n" + long_line + "\r\nend";
  EXPECT_EQ(Lines(text, 4096, 16, *kernels_), (L{"short", long_line, "end"}));
}

TEST(LineReader, BlocksHandOutEveryLineOnce) {
  // Lines over several blocks and refills, the last one without a CR.
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "line " + std::to_string(i) + "\r\n";
  text += "last";
  SteppedSource source(text, 7000);
  LineReader reader(&source, 20000);
  std::vector<std::string> lines;
  int blocks = 0;
  reader.ForEachBlock([&](LineBlock& block) {
    ++blocks;
    PaddedView line;
    while (block.Next(&line)) lines.emplace_back(line.view());
    EXPECT_FALSE(block.Next(&line));  // and stays done
  });
  EXPECT_GT(blocks, 2);
  EXPECT_EQ(lines, model::Lines(text));
}

TEST(SplitFirstLine, SameRuleAsTheReader) {
  std::mt19937 random(14);
  const char kAlphabet[] = {'a', '\r', '\n', ' '};
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    for (size_t i = random() % 12; i > 0; --i) text += kAlphabet[random() % sizeof kAlphabet];
    SCOPED_TRACE(testing::PrintToString(text));
    const FirstLine first = SplitFirstLine(text);
    const L expected = model::Lines(text);
    EXPECT_EQ(first.line, expected.empty() ? "" : expected[0]);
    // The rest holds the other lines.
    L rest = model::Lines(std::string_view(text).substr(first.length));
    if (!expected.empty()) rest.insert(rest.begin(), expected[0]);
    EXPECT_EQ(rest, expected);
  }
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
