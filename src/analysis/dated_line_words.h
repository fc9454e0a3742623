// The words of a caller log's lines, tested where they stand: the words of a
// dated line ("NEW USER", "Off"), found by a search in the kernel sets of
// common/byte_kernels.h; whether a line begins with a marker; the digits of
// a dated line's stamp. Loads read past a line's end into its slack.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/byte_kernels.h"

namespace tierlog {

// Whether a dated line holds "NEW USER" and "Off".
struct DatedWords {
  bool new_user = false;
  bool off = false;
  friend bool operator==(const DatedWords&, const DatedWords&) = default;
};

// Finds "NEW USER" and "Off" anywhere in `line` (case matters).
using DatedWordSearch = DatedWords (*)(PaddedView line);

// The search of kernel set `set`, or nullptr unless HostRuns(set). Every set
// gives the same results.
DatedWordSearch DatedWordSearchFor(KernelSet set);

// Whether a line begins with a given text, tested a word of eight bytes at a
// time: the first word alone rejects almost every line, and texts of up to
// 24 bytes need no call. The text must outlive the prefix.
class LinePrefix {
 public:
  constexpr explicit LinePrefix(std::string_view text) : text_(text) {
    for (size_t w = 0; w < kWords; ++w) {
      for (size_t i = 0; i < 8 && 8 * w + i < text.size(); ++i) {
        // Byte i of a word as Load64 reads it.
        const int shift = std::endian::native == std::endian::little ? 8 * static_cast<int>(i)
                                                                     : 56 - 8 * static_cast<int>(i);
        words_[w] |= uint64_t{static_cast<unsigned char>(text[8 * w + i])} << shift;
        masks_[w] |= uint64_t{0xff} << shift;
      }
    }
  }

  bool Matches(PaddedView line) const {
    static_assert(PaddedView::kSlack >= 8 * kWords);
    const char* p = line.data();
    if ((Load64(p) & masks_[0]) != words_[0] || line.size() < text_.size()) return false;
    if (text_.size() > 8 * kWords) return std::memcmp(p, text_.data(), text_.size()) == 0;
    return (Load64(p + 8) & masks_[1]) == words_[1] && (Load64(p + 16) & masks_[2]) == words_[2];
  }

 private:
  static constexpr size_t kWords = 3;
  std::string_view text_;
  uint64_t words_[kWords] = {};
  uint64_t masks_[kWords] = {};
};

// The ten digits of a dated line's stamp as the number YYMMDDHHMM (year
// from positions 7-8, month 1-2, day 4-5, hour 11-12, minute 14-15), or -1
// when the line is shorter than 15 bytes or one of the ten is no digit.
inline int64_t StampDigits(PaddedView line) {
  static_assert(PaddedView::kSlack >= 16);
  if (line.size() < 15) return -1;
  if constexpr (std::endian::native == std::endian::little) {
    // "MM-DD-YY" and " (HH:MM)" as two words; byte i of a word is bits 8i+.
    constexpr uint64_t kDateDigits = 0xffff00ffff00ffffu;  // bytes 0,1,3,4,6,7
    constexpr uint64_t kTimeDigits = 0x00ffff00ffff0000u;  // bytes 2,3,5,6
    constexpr uint64_t kZeros = 0x3030303030303030u;
    // The ten bytes, less '0', and zeros between them.
    const uint64_t d = (Load64(line.data()) ^ kZeros) & kDateDigits;
    const uint64_t t = (Load64(line.data() + 8) ^ kZeros) & kTimeDigits;
    // A byte above 9 sets its top bit in byte + 0x76, and one of 0x80 or
    // more has it set already. Only a byte that is no digit carries into the
    // next one, and then the line is refused anyway.
    constexpr uint64_t kTopBits = 0x8080808080808080u;
    const auto non_digits = [](uint64_t x) { return ((x + 0x7676767676767676u) | x) & kTopBits; };
    if ((non_digits(d) | non_digits(t)) != 0) return -1;
    // 10 * byte + next byte gives each pair of digits at its first byte.
    const uint64_t dp = d * 10 + (d >> 8);
    const uint64_t tp = t * 10 + (t >> 8);
    const auto pair = [](uint64_t x, int byte) {
      return static_cast<int64_t>((x >> (8 * byte)) & 0xff);
    };
    return pair(dp, 6) * 100000000 + pair(dp, 0) * 1000000 + pair(dp, 3) * 10000 +
           pair(tp, 2) * 100 + pair(tp, 5);
  } else {
    int64_t value = 0;
    for (size_t position : {7u, 1u, 4u, 11u, 14u}) {
      for (size_t i = position - 1; i <= position; ++i) {
        const char c = line.data()[i];
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
      }
    }
    return value;
  }
}

}  // namespace tierlog
