// The line-end note, taken from the bytes as they are read.
#include "analysis/line_ends.h"

#include <algorithm>

namespace tierlog {

size_t LineEndWatch::Read(char* buffer, size_t size) {
  const size_t count = source_->Read(buffer, size);
  if (settled_) return count;
  const std::string_view bytes(buffer, count);
  const size_t cr = bytes.find('\r');
  const size_t ctrl_z = bytes.substr(0, cr).find('\x1a');
  const size_t end = std::min(cr, ctrl_z);  // of the text, or of the part that matters
  if (std::min(ctrl_z, bytes.size()) > 0) ends_.text = true;
  if (!ends_.lf) ends_.lf = bytes.substr(0, end).find('\n') != std::string_view::npos;
  if (end != std::string_view::npos) {
    ends_.cr = ctrl_z == std::string_view::npos;
    settled_ = true;
  }
  return count;
}

}  // namespace tierlog
