// Fixed-length texts: the 16-character stamp texts and the 24-character level
// descriptions. A field never assigned holds NUL bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace tierlog {

template <size_t N>
class FixedText {
 public:
  static constexpr size_t kLength = N;

  FixedText() { bytes_.fill('\0'); }
  explicit FixedText(std::string_view text) { Assign(text); }

  // Takes `text`, padded with blanks or cut to N bytes.
  void Assign(std::string_view text) {
    size_t count = text.size() < N ? text.size() : N;
    if (count > 0) std::memcpy(bytes_.data(), text.data(), count);
    for (size_t i = count; i < N; ++i) bytes_[i] = ' ';
  }

  std::string_view view() const { return std::string_view(bytes_.data(), N); }
  const char* data() const { return bytes_.data(); }
  char* data() { return bytes_.data(); }

  friend bool operator==(const FixedText&, const FixedText&) = default;

 private:
  std::array<char, N> bytes_;
};

// "MM-DD-YY (HH:MM)": the first 16 characters of a dated caller-log line.
using StampText = FixedText<16>;
// A security level's description from the configuration.
using DescriptionText = FixedText<24>;

}  // namespace tierlog
