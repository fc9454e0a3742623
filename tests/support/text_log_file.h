// A caller log held in memory as an InputFile, for the tests and the fuzz
// target of the scan in chunks: it may say it is shorter than its text (a
// log that grows while it is read) and fail every read that reaches past an
// offset, or run out of memory there. Header only, so that the fuzz build
// needs no test library.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <string_view>

#include "common/error.h"
#include "common/file_system.h"

namespace tierlog::test {

class TextLogFile : public InputFile {
 public:
  explicit TextLogFile(std::string_view text)
      : text_(text), length_(static_cast<int64_t>(text.size())) {}

  // Length() says `length` from now on; reads still reach the whole text.
  void SetLength(int64_t length) { length_ = length; }
  // Every read that would reach a byte at `offset` or later raises error 57,
  // or with `out_of_memory` std::bad_alloc.
  void FailFrom(int64_t offset, bool out_of_memory = false) {
    fail_from_ = offset;
    out_of_memory_ = out_of_memory;
  }

  int64_t Length() override { return length_; }
  size_t ReadAt(int64_t offset, char* buffer, size_t size) override {
    const size_t start = std::min(static_cast<size_t>(offset), text_.size());
    const size_t count = std::min(size, text_.size() - start);
    if (count > 0 && static_cast<int64_t>(start + count) > fail_from_) {
      if (out_of_memory_) throw std::bad_alloc();
      Raise(ErrorCode::kDeviceIoError);
    }
    if (count > 0) std::memcpy(buffer, text_.data() + start, count);
    return count;
  }
  size_t Read(char* buffer, size_t size) override {
    const size_t count = ReadAt(static_cast<int64_t>(position_), buffer, size);
    position_ += count;
    return count;
  }

 private:
  std::string text_;
  int64_t length_;
  int64_t fail_from_ = std::numeric_limits<int64_t>::max();
  bool out_of_memory_ = false;
  size_t position_ = 0;
};

}  // namespace tierlog::test
