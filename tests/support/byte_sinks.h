// ByteSinks for tests: one that keeps what it is given, and one that fails.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_stream.h"
#include "common/error.h"

namespace tierlog::test {

// Keeps every piece it is handed, so that a test sees both the bytes and
// how they were cut.
class RecordingSink : public ByteSink {
 public:
  void Write(std::string_view bytes) override {
    pieces_.emplace_back(bytes);
    bytes_ += bytes;
  }
  const std::string& bytes() const { return bytes_; }
  const std::vector<std::string>& pieces() const { return pieces_; }

 private:
  std::string bytes_;
  std::vector<std::string> pieces_;
};

// Takes its first `good_writes` writes, then raises `error` on every write
// after them.
class FailingSink : public ByteSink {
 public:
  explicit FailingSink(size_t good_writes = 0, ErrorCode error = ErrorCode::kDiskFull)
      : good_writes_(good_writes), error_(error) {}
  void Write(std::string_view bytes) override {
    ++writes_;
    if (writes_ > good_writes_) Raise(error_);
    kept_ += bytes;
  }
  // Every write asked for, the failed ones included.
  size_t writes() const { return writes_; }
  const std::string& kept() const { return kept_; }

 private:
  size_t good_writes_;
  ErrorCode error_;
  size_t writes_ = 0;
  std::string kept_;
};

}  // namespace tierlog::test
