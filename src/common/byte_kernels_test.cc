/*
 * The choice of a kernel set is checked for consistency, and then the sets the host runs are
 * compared with plain reference results on random texts. Since the expected values are computed
 * apart from the kernels, an error common to the sets shows up too.
 */
#include "common/byte_kernels.h"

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

TEST(ByteKernels, HostRunsThePortableSetAndItsFastest) {
  const std::vector<KernelSet> sets = HostKernelSets();
  ASSERT_FALSE(sets.empty());
  // The list is expected to run from the portable set to the fastest, which is why its last entry
  // must be the chosen one.
  EXPECT_EQ(sets.front(), KernelSet::kPortable);
  EXPECT_EQ(HostKernelSet(), sets.back());
  EXPECT_EQ(HostKernels().set, HostKernelSet());
  for (KernelSet set : {KernelSet::kPortable, KernelSet::kSse2, KernelSet::kAvx2}) {
    const ByteKernels* kernels = KernelsFor(set);
    EXPECT_EQ(kernels != nullptr, HostRuns(set));
    if (kernels != nullptr) {
      EXPECT_EQ(kernels->set, set);
      std::printf("kernel set on this host: %s\n", kernels->name);
    }
  }
}

// Each set gives what the definitions give, on texts of every length up to
// a few words and at every offset from a 64-byte boundary.
TEST(ByteKernels, EverySetMatchesTheDefinitions) {
  // A fixed seed repeats the same texts on each run, so a failing round can be reproduced.
  std::mt19937 random(26);
  std::vector<uint64_t> marks;
  for (int round = 0; round < 3000; ++round) {
    const size_t size = round < 2000 ? random() % 200 : random() % 17000;
    const std::string text = RandomKernelText(random, size);
    const Padded padded(text, random());
    SCOPED_TRACE(testing::Message() << "round " << round << ", size " << size);

    std::vector<uint64_t> expected_marks((size + 63) / 64);
    for (size_t i = 0; i < size; ++i) {
      if (text[i] == '\r') expected_marks[i / 64] |= uint64_t{1} << (i % 64);
    }
    // The explicit length 2 is needed because the first character searched for is a NUL, which
    // would end a C string.
    const bool dirty = text.find_first_of(std::string_view("\0\x1a", 2)) != std::string::npos;

    for (KernelSet set : HostKernelSets()) {
      const ByteKernels* kernels = KernelsFor(set);
      SCOPED_TRACE(kernels->name);
      EXPECT_EQ(kernels->has_nul_or_ctrl_z(padded.data(), size), dirty);
      if (size <= 16384) {
        // The junk value exposes a kernel that skips a word or ORs its bits into what was there.
        marks.assign(expected_marks.size(), 0xdeadbeef);
        const bool clean = kernels->mark_carriage_returns(padded.data(), size, marks.data());
        EXPECT_EQ(clean, !dirty);
        // Marks are compared only for clean texts, as their content is unspecified otherwise.
        if (clean) {
          EXPECT_EQ(marks, expected_marks);
        }
      }
    }
  }
}

}  // namespace
}  // namespace tierlog
