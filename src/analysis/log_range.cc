// Reads of a stretch of a log at offsets.
#include "analysis/log_range.h"

#include <algorithm>

#include "common/error.h"

namespace tierlog {

size_t LogRange::Read(char* buffer, size_t size) {
  if (position_ >= end_) return 0;
  size = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(size), end_ - position_));
  size_t got;
  try {
    got = log_->ReadAt(position_, buffer, size);
  } catch (const Error&) {
    failed_ = true;
    throw;
  }
  if (got == 0 && end_ != kToTheEnd) short_ = true;
  position_ += static_cast<int64_t>(got);
  return got;
}

}  // namespace tierlog
