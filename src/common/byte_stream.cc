// In-memory byte source.
#include "common/byte_stream.h"

#include <algorithm>
#include <cstring>

namespace tierlog {

size_t StringSource::Read(char* buffer, size_t size) {
  // position_ never passes the text's size, so the subtraction cannot wrap; at the end count is 0.
  size_t count = std::min(size, text_.size() - position_);
  if (count > 0) std::memcpy(buffer, text_.data() + position_, count);
  position_ += count;
  return count;
}

}  // namespace tierlog
