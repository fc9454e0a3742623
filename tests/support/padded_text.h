// Texts for the tests of the byte kernels and the word tests of a line: a
// copy at a chosen offset with slack bytes after it that would change a
// result read as part of it, and random texts of the bytes they look for.
#pragma once

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_kernels.h"

namespace tierlog::test {

// A copy of `text` at `offset` % 64 from a 64-byte boundary, followed by
// PaddedView::kSlack bytes of bait: CRs, Ctrl-Zs and the words of a dated
// line.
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

// `size` random bytes, most of them from those the kernels look for (a NUL
// among them: the list is sized by its array, not cut at its NUL).
inline std::string RandomKernelText(std::mt19937& random, size_t size) {
  static constexpr char kBytes[] = "\r\n\0\x1a NEW USEROff-*0123";
  constexpr size_t kCount = sizeof kBytes - 1;
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    text += random() % 4 == 0 ? static_cast<char>(random()) : kBytes[random() % kCount];
  }
  return text;
}

// Every kernel set this host runs, the portable one first.
inline std::vector<KernelSet> HostKernelSets() {
  std::vector<KernelSet> sets;
  for (KernelSet set : {KernelSet::kPortable, KernelSet::kSse2, KernelSet::kAvx2}) {
    if (HostRuns(set)) sets.push_back(set);
  }
  return sets;
}

}  // namespace tierlog::test
