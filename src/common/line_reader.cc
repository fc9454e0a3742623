// The text line reader.
#include "common/line_reader.h"

#include <algorithm>
#include <cstring>

namespace tierlog {
namespace {

constexpr char kCtrlZ = 26;

// Cuts the chunk at a Ctrl-Z and removes its NUL bytes; returns the new size
// and sets *ended when a Ctrl-Z was found.
size_t CleanChunk(char* chunk, size_t size, bool* ended) {
  if (const void* z = std::memchr(chunk, kCtrlZ, size)) {
    size = static_cast<size_t>(static_cast<const char*>(z) - chunk);
    *ended = true;
  }
  char* nul = static_cast<char*>(std::memchr(chunk, '\0', size));
  if (nul == nullptr) return size;
  char* out = nul;
  for (const char* in = nul; in < chunk + size; ++in) {
    if (*in != '\0') *out++ = *in;
  }
  return static_cast<size_t>(out - chunk);
}

}  // namespace

LineReader::LineReader(ByteSource* source, size_t buffer_size)
    : source_(source), buffer_(std::max<size_t>(buffer_size, 16)) {}

bool LineReader::Fill() {
  if (at_end_) return false;
  if (begin_ > 0) {
    // Keep the partial line at the front of the buffer.
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
  size_t count = source_->Read(buffer_.data() + end_, buffer_.size() - end_);
  if (count == 0) {
    at_end_ = true;
    return false;
  }
  end_ += CleanChunk(buffer_.data() + end_, count, &at_end_);
  return true;
}

bool LineReader::ReadLine(std::string_view* line) {
  if (skip_lf_) {
    if (begin_ == end_) Fill();
    if (begin_ < end_ && buffer_[begin_] == '\n') ++begin_;
    skip_lf_ = false;
  }
  size_t scan = begin_;
  for (;;) {
    const char* data = buffer_.data();
    const void* found = scan < end_ ? std::memchr(data + scan, '\r', end_ - scan) : nullptr;
    if (found != nullptr) {
      size_t cr = static_cast<size_t>(static_cast<const char*>(found) - data);
      if (cr > begin_ && data[cr - 1] == '\n') {
        // A CR directly after an LF that stayed in the line stays too.
        scan = cr + 1;
        continue;
      }
      *line = std::string_view(data + begin_, cr - begin_);
      begin_ = cr + 1;
      if (begin_ < end_) {
        if (data[begin_] == '\n') ++begin_;
      } else {
        skip_lf_ = true;
      }
      return true;
    }
    size_t scanned = end_ - begin_;
    if (!Fill()) {
      if (begin_ == end_) return false;
      *line = std::string_view(buffer_.data() + begin_, end_ - begin_);
      begin_ = end_;
      return true;
    }
    scan = begin_ + scanned;
  }
}

std::string ReadAllText(ByteSource* source) {
  std::string text;
  bool ended = false;
  char chunk[64 * 1024];
  while (!ended) {
    size_t count = source->Read(chunk, sizeof chunk);
    if (count == 0) break;
    text.append(chunk, CleanChunk(chunk, count, &ended));
  }
  return text;
}

}  // namespace tierlog
