#include "analysis/dated_line_words.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/padded_text.h"

namespace tierlog {
namespace {

using test::HostKernelSets;
using test::Padded;
using test::RandomKernelText;

// The word search follows the CPU choice of the line reader's kernels.
TEST(DatedWords, EverySetTheHostRunsAndNoOther) {
  for (KernelSet set : {KernelSet::kPortable, KernelSet::kSse2, KernelSet::kAvx2}) {
    SCOPED_TRACE(static_cast<int>(set));
    EXPECT_EQ(DatedWordSearchFor(set) != nullptr, KernelsFor(set) != nullptr);
  }
}

// Each set finds the words where a plain search does, in random lines with
// the words now and then put in at a random place, at every offset from a
// 64-byte boundary.
TEST(DatedWords, EverySetFindsWhatAPlainSearchFinds) {
  std::mt19937 random(26);
  for (int round = 0; round < 3000; ++round) {
    const size_t size = round < 2000 ? random() % 200 : random() % 17000;
    std::string text = RandomKernelText(random, size);
    for (std::string_view word : {"NEW USER", "Off"}) {
      if (random() % 3 == 0) text.insert(random() % (text.size() + 1), word);
    }
    const Padded padded(text, random());
    SCOPED_TRACE(testing::Message() << "round " << round << ", size " << text.size());
    const DatedWords expected{text.find("NEW USER") != std::string::npos,
                              text.find("Off") != std::string::npos};
    for (KernelSet set : HostKernelSets()) {
      SCOPED_TRACE(static_cast<int>(set));
      EXPECT_EQ(DatedWordSearchFor(set)(padded.view()), expected);
    }
  }
}

TEST(DatedWords, AtTheEdges) {
  struct Case {
    std::string_view line;
    DatedWords expected;
  };
  const std::string padding(40, 'x');
  const Case kCases[] = {
      {"NEW USER", {true, false}},
      {"NEW USE", {false, false}},  // the line ends within the word
      {"Of", {false, false}},
      {"Off", {false, true}},
      {"OFF new user", {false, false}},
      {"NENEW USEROf", {true, false}},
      {"xxxxxxxxxxxxxxxNEW USER", {true, false}},             // across a sixteen-byte step
      {"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxOff", {false, true}},  // across thirty-two
      {"NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNOOOOOOOOOOOOOOff", {false, true}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    for (KernelSet set : HostKernelSets()) {
      SCOPED_TRACE(static_cast<int>(set));
      const DatedWordSearch find = DatedWordSearchFor(set);
      for (size_t offset = 0; offset < 64; ++offset) {
        EXPECT_EQ(find(Padded(c.line, offset).view()), c.expected);
      }
    }
  }
}

TEST(LinePrefix, MatchesWhatStartsWithDoes) {
  const std::string_view kTexts[] = {
      "",
      "*",
      "      Min",
      "      Minutes Used:",
      "      Caller Security:",
      "      Minutes Used: and more",
      "123456789012345678901234",
      "1234567890123456789012345",
  };
  std::mt19937 random(19);
  for (std::string_view text : kTexts) {
    SCOPED_TRACE(text);
    const LinePrefix prefix(text);
    for (int round = 0; round < 500; ++round) {
      // The text cut, changed in one byte, or followed by more.
      std::string line(text.substr(0, random() % (text.size() + 1)));
      if (round % 3 == 0 && !line.empty()) line[random() % line.size()] ^= 1;
      if (round % 2 == 0) line += RandomKernelText(random, random() % 8);
      EXPECT_EQ(prefix.Matches(Padded(line, random()).view()), line.starts_with(text)) << line;
    }
  }
}

TEST(StampDigits, AllTenDigitsOrNone) {
  struct Case {
    std::string_view line;
    int64_t expected;
  };
  const Case kCases[] = {
      {"10-15-91 (19:20) Node 1", 9110151920},
      {"12-31-99 (23:59)", 9912312359},
      {"01-01-00 (00:05", 1010005},  // fifteen bytes hold all ten
      {"01-01-00 (00:0", -1},
      {"10-15-91 ( 9:20)", -1},  // a blank is no digit
      {"1x-15-91 (19:20)", -1},
      {"10-15-9/ (19:20)", -1},
      {"10-15-91 (19:2:)", -1},
      {"\xb0\xb0-15-91 (19:20)", -1},
      {"10\xff\xff\xff\xff-91 (19:20)", -1},
      // Bytes between the fields do not count.
      {"10\xff"
       "15\xff"
       "91\xff\xff"
       "19\xff"
       "99",
       9110151999},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.line)));
    EXPECT_EQ(StampDigits(Padded(c.line, 3).view()), c.expected);
  }
  // Random stamps of digits with now and then another byte among them.
  std::mt19937 random(1980);
  for (int round = 0; round < 20000; ++round) {
    std::string line = "00-00-00 (00:00)";
    for (size_t i = 0; i < line.size(); ++i) {
      line[i] = static_cast<char>(round % 4 == 0 ? random() : '0' + random() % 10);
    }
    if (round % 2 == 0) line[random() % line.size()] = static_cast<char>(random());
    int64_t expected = 0;
    for (size_t i : {6, 7, 0, 1, 3, 4, 10, 11, 13, 14}) {
      if (line[i] < '0' || line[i] > '9') {
        expected = -1;
        break;
      }
      expected = expected * 10 + (line[i] - '0');
    }
    SCOPED_TRACE(testing::PrintToString(line));
    EXPECT_EQ(StampDigits(Padded(line, 0).view()), expected);
  }
}

}  // namespace
}  // namespace tierlog
