// The text line reader.
#include "common/line_reader.h"

#include <algorithm>
#include <cstring>

namespace tierlog {
namespace {

constexpr char kCtrlZ = 26;

// Cuts the chunk at a Ctrl-Z and removes its NUL bytes; returns the new size
// and sets *ended when a Ctrl-Z was found, and *ctrl_z_at to where it stood.
size_t CleanChunk(const ByteKernels& kernels, char* chunk, size_t size, bool* ended,
                  size_t* ctrl_z_at = nullptr) {
  if (!kernels.has_nul_or_ctrl_z(chunk, size)) return size;
  if (const void* z = std::memchr(chunk, kCtrlZ, size)) {
    // The cut comes before the NULs are squeezed out, so the position reported still counts the
    // NULs in front of the Ctrl-Z.
    size = static_cast<size_t>(static_cast<const char*>(z) - chunk);
    *ended = true;
    if (ctrl_z_at != nullptr) *ctrl_z_at = size;
  }
  char* nul = static_cast<char*>(std::memchr(chunk, '\0', size));
  if (nul == nullptr) return size;
  char* out = nul;
  // Compacts in place, as the write position never passes the read position: the five bytes a,
  // NUL, b, NUL, c become abc with size 3.
  for (const char* in = nul; in < chunk + size; ++in) {
    if (*in != '\0') *out++ = *in;
  }
  return static_cast<size_t>(out - chunk);
}

}  // namespace

FirstLine SplitFirstLine(std::string_view text) {
  if (text.empty()) return {};
  const char* start = text.data();
  const char* end = start + text.size();
  for (const char* from = start; from < end;) {
    const void* found = std::memchr(from, '\r', static_cast<size_t>(end - from));
    if (found == nullptr) break;
    const char* cr = static_cast<const char*>(found);
    if (const size_t end_length = LineEndAt(start, cr, cr + 1 < end ? cr[1] : '\0')) {
      const size_t size = static_cast<size_t>(cr - start);
      return {text.substr(0, size), size + end_length};
    }
    // This CR follows an LF and stays in the line: in "a\n\rb\rc" the CR at index 2 is passed and
    // the one at 4 ends the line, giving size 4 and length 5.
    from = cr + 1;
  }
  return {text, text.size()};
}

LineReader::LineReader(ByteSource* source, size_t buffer_size, const ByteKernels& kernels,
                       size_t buffer_limit)
    : source_(source),
      kernels_(&kernels),
      buffer_limit_(buffer_limit),
      buffer_(std::max<size_t>(buffer_size, 16) + kReadableSlack) {}

bool LineReader::Fill() {
  if (at_end_) return false;
  if (begin_ > 0) {
    // Keep the partial line at the front of the buffer.
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    clean_end_ = clean_end_ > begin_ ? clean_end_ - begin_ : 0;
    begin_ = 0;
  }
  size_t capacity = buffer_.size() - kReadableSlack;
  // With the unread bytes at the front, a full buffer holds one unfinished line. It must grow
  // before the read, since a read of 0 bytes would be taken for the end of the source.
  if (end_ == capacity) {
    if (capacity >= buffer_limit_) throw LineTooLong();
    capacity = std::min(capacity * 2, buffer_limit_);
    buffer_.resize(capacity + kReadableSlack);
  }
  size_t count = source_->Read(buffer_.data() + end_, capacity - end_);
  if (count == 0) {
    at_end_ = true;
    return false;
  }
  end_ += count;
  bytes_read_ += static_cast<int64_t>(count);
  // The slack leaves room for this NUL even when the buffer is full; LineBlock::Next may look at
  // it as the byte after a CR.
  buffer_[end_] = '\0';
  return true;
}

void LineReader::CleanRest() {
  if (clean_end_ >= end_) return;
  // The bytes from clean_end_ on are as the source gave them, the last read
  // among them.
  const int64_t raw_begin = bytes_read_ - static_cast<int64_t>(end_ - clean_end_);
  size_t ctrl_z_at = 0;
  end_ = clean_end_ + CleanChunk(*kernels_, buffer_.data() + clean_end_, end_ - clean_end_,
                                 &ended_at_ctrl_z_, &ctrl_z_at);
  if (ended_at_ctrl_z_) {
    at_end_ = true;
    // With 100 bytes read, the last 30 not yet cleaned and a Ctrl-Z at index 5 of those, the
    // offset is 70 + 5 = 75, whatever NULs were dropped earlier.
    ctrl_z_offset_ = raw_begin + static_cast<int64_t>(ctrl_z_at);
  }
  clean_end_ = end_;
  buffer_[end_] = '\0';
}

std::string ReadAllText(ByteSource* source) {
  std::string text;
  bool ended = false;
  char chunk[64 * 1024];
  while (!ended) {
    size_t count = source->Read(chunk, sizeof chunk);
    // The raw count decides: a chunk of NULs alone adds nothing to the text but does not end it.
    if (count == 0) break;
    text.append(chunk, CleanChunk(HostKernels(), chunk, count, &ended));
  }
  return text;
}

}  // namespace tierlog
