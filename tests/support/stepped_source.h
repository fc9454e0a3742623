// A text handed out a few bytes at a time, so that lines and their CR LF
// pairs straddle a reader's refills. Header only, for the fuzz build too.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "common/byte_stream.h"

namespace tierlog::test {

// Hands out at most `step` bytes of `text` per read; the text must outlive
// the source.
class SteppedSource : public ByteSource {
 public:
  SteppedSource(std::string_view text, size_t step) : text_(text), step_(step) {}

  size_t Read(char* buffer, size_t size) override {
    const size_t count = std::min({size, step_, text_.size() - position_});
    text_.copy(buffer, count, position_);
    position_ += count;
    return count;
  }

 private:
  std::string_view text_;
  size_t step_;
  size_t position_ = 0;
};

}  // namespace tierlog::test
