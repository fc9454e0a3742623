#include "common/byte_kernels.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tierlog {
namespace {

// Every kernel set this host runs, the portable one first.
std::vector<const ByteKernels*> HostSets() {
  std::vector<const ByteKernels*> sets;
  for (KernelSet set : {KernelSet::kPortable, KernelSet::kSse2, KernelSet::kAvx2}) {
    if (const ByteKernels* kernels = KernelsFor(set)) sets.push_back(kernels);
  }
  return sets;
}

// A copy of a text at a chosen offset from a 64-byte boundary, followed by
// PaddedView::kSlack bytes that would change a result read as part of it.
class Padded {
 public:
  Padded(std::string_view text, size_t offset)
      : bytes_(64 + text.size() + PaddedView::kSlack, '\0'), offset_(offset % 64) {
    const std::string_view bait = "NEW USER Off\r\x1a\r";
    for (size_t i = 0; i < bytes_.size(); ++i) bytes_[i] = bait[i % bait.size()];
    text.copy(bytes_.data() + offset_, text.size());
    size_ = text.size();
  }
  PaddedView view() const { return PaddedView(bytes_.data() + offset_, size_); }
  const char* data() const { return bytes_.data() + offset_; }

 private:
  std::string bytes_;
  size_t offset_;
  size_t size_ = 0;
};

// Random bytes, most of them from the ones the kernels look for.
std::string RandomText(std::mt19937& random, size_t size) {
  static constexpr std::string_view kBytes = "\r\n\0\x1a NEW USEROff-*0123";
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    text += random() % 4 == 0 ? static_cast<char>(random()) : kBytes[random() % kBytes.size()];
  }
  return text;
}

TEST(ByteKernels, HostRunsThePortableSetAndItsFastest) {
  const std::vector<const ByteKernels*> sets = HostSets();
  ASSERT_FALSE(sets.empty());
  EXPECT_EQ(sets.front()->set, KernelSet::kPortable);
  EXPECT_EQ(&HostKernels(), sets.back());
  for (const ByteKernels* kernels : sets)
    std::printf("kernel set on this host: %s\n", kernels->name);
}

// Each set gives what the definitions give, on texts of every length up to
// a few words and at every offset from a 64-byte boundary.
TEST(ByteKernels, EverySetMatchesTheDefinitions) {
  std::mt19937 random(26);
  std::vector<uint64_t> marks;
  for (int round = 0; round < 3000; ++round) {
    const size_t size = round < 2000 ? random() % 200 : random() % 17000;
    const std::string text = RandomText(random, size);
    const Padded padded(text, random());
    SCOPED_TRACE(testing::Message() << "round " << round << ", size " << size);

    std::vector<uint64_t> expected_marks((size + 63) / 64);
    for (size_t i = 0; i < size; ++i) {
      if (text[i] == '\r') expected_marks[i / 64] |= uint64_t{1} << (i % 64);
    }
    const bool dirty = text.find_first_of(std::string_view("\0\x1a", 2)) != std::string::npos;
    const DatedWords expected_words{text.find("NEW USER") != std::string::npos,
                                    text.find("Off") != std::string::npos};

    for (const ByteKernels* kernels : HostSets()) {
      SCOPED_TRACE(kernels->name);
      EXPECT_EQ(kernels->has_nul_or_ctrl_z(padded.data(), size), dirty);
      EXPECT_EQ(kernels->find_dated_words(padded.view()), expected_words);
      if (size <= 16384) {
        marks.assign(expected_marks.size(), 0xdeadbeef);
        const bool clean = kernels->mark_carriage_returns(padded.data(), size, marks.data());
        EXPECT_EQ(clean, !dirty);
        if (clean) {
          EXPECT_EQ(marks, expected_marks);
        }
      }
    }
  }
}

TEST(ByteKernels, DatedWordsAtTheEdges) {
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
    for (const ByteKernels* kernels : HostSets()) {
      SCOPED_TRACE(kernels->name);
      for (size_t offset = 0; offset < 64; ++offset) {
        EXPECT_EQ(kernels->find_dated_words(Padded(c.line, offset).view()), c.expected);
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
      if (round % 2 == 0) line += RandomText(random, random() % 8);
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
