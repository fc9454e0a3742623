// Narrow byte interfaces between the parsers and writers and whatever holds the
// bytes: a file, a string in a test, a fuzzer's input.
#pragma once

#include <cstddef>
#include <string_view>

namespace tierlog {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `size` bytes into `buffer` and returns how many were read;
  // 0 only at the physical end. Raises Error (57) when the read fails.
  virtual size_t Read(char* buffer, size_t size) = 0;
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes all of `bytes` or raises Error (57, 61 on a full disk).
  virtual void Write(std::string_view bytes) = 0;
};

// A ByteSource over text held in memory; the text must outlive the source.
class StringSource : public ByteSource {
 public:
  explicit StringSource(std::string_view text) : text_(text) {}
  size_t Read(char* buffer, size_t size) override;

 private:
  std::string_view text_;
  size_t position_ = 0;
};

}  // namespace tierlog
