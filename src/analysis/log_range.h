// A stretch of an open caller log, read at offsets as a source: the reads
// leave the file's own position alone, and several threads may read
// stretches of one log at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "common/byte_stream.h"
#include "common/file_system.h"

namespace tierlog {

// The bytes of `log` from `begin` up to `end`; with the default end, up to
// the end of the log, however far it grows while read.
class LogRange : public ByteSource {
 public:
  static constexpr int64_t kToTheEnd = std::numeric_limits<int64_t>::max();

  LogRange(InputFile* log, int64_t begin, int64_t end = kToTheEnd)
      : log_(log), position_(begin), end_(end) {}

  size_t Read(char* buffer, size_t size) override;

  // The offset of the next byte to read.
  int64_t position() const { return position_; }
  // The log ended before `end`.
  bool came_up_short() const { return short_; }
  // A read raised.
  bool failed() const { return failed_; }

 private:
  InputFile* log_;
  int64_t position_;
  int64_t end_;
  bool short_ = false;
  bool failed_ = false;
};

}  // namespace tierlog
