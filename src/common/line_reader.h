// Reading the program's text files. A text ends at its physical end or at the
// first Ctrl-Z (code 26); NUL bytes are dropped wherever they stand.
//
// Lines: a line ends at a CR, and an LF directly after that CR is consumed
// with it. An LF anywhere else stays in the line, and so does a CR directly
// after such an LF. The last line needs no CR. Lines have no length limit;
// memory grows only with the longest line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_stream.h"

namespace tierlog {

class LineReader {
 public:
  // Bytes after the end of each line handed out that may be read, whatever
  // they hold (they belong to the next lines or to unused buffer space).
  // This lets a caller load a whole block at a line's end.
  static constexpr size_t kReadableSlack = 64;

  explicit LineReader(ByteSource* source, size_t buffer_size = 256 * 1024);

  // Reads the next line into `*line` (without its CR), a view that stays
  // valid until the next call. Returns false at the end of the text.
  // Raises what the source raises.
  bool ReadLine(std::string_view* line);

  // Calls `on_line(std::string_view)` for every line still unread, in order,
  // up to the end of the text: the same lines that ReadLine would return,
  // found a block at a time. Each view is valid during its call only. What
  // the source or `on_line` raises goes through, and the reader is not to be
  // used after that.
  template <typename OnLine>
  void ForEachLine(OnLine&& on_line);

 private:
  // Bytes whose line ends are found in one pass before their lines are
  // handed out; small enough to stay in the first-level cache.
  static constexpr size_t kBlockSize = 16 * 1024;
  using BlockMarks = std::array<uint64_t, kBlockSize / 64>;

  // Reads more bytes after `end_`, moving the unread part to the front of
  // the buffer first. With `clean` the new bytes are cut at a Ctrl-Z and rid
  // of NULs at once; without it that is left to the caller (ForEachLine does
  // it in its pass over each block). Returns false when the text has ended.
  bool Fill(bool clean);
  // Cleans what Fill read without cleaning.
  void CleanRest();
  // Marks the CRs of `size` bytes at `data` (at most kBlockSize): bit i of
  // marks[k] is set when data[64 * k + i] is a CR. Returns false, leaving
  // the marks undefined, when the bytes hold a NUL or a Ctrl-Z.
  static bool MarkCarriageReturns(const char* data, size_t size, BlockMarks* marks);

  ByteSource* source_;
  std::vector<char> buffer_;  // kReadableSlack more than its capacity; [end_] is NUL
  size_t begin_ = 0;          // first byte not yet returned
  size_t end_ = 0;            // end of the bytes read so far
  size_t clean_end_ = 0;      // bytes from here to end_ may hold NULs or a Ctrl-Z
  bool at_end_ = false;
  bool skip_lf_ = false;  // the last line ended at the buffer's end with a CR
  BlockMarks marks_;
};

template <typename OnLine>
void LineReader::ForEachLine(OnLine&& on_line) {
  CleanRest();
  size_t searched = begin_;  // bytes before this hold no unhandled line end
  for (;;) {
    if (skip_lf_) {
      CleanRest();  // the new bytes may be NULs only
      if (begin_ < end_) {
        if (buffer_[begin_] == '\n') ++begin_;
        skip_lf_ = false;
        if (searched < begin_) searched = begin_;
      }
    }
    char* data = buffer_.data();
    size_t begin = begin_;
    while (searched < end_) {
      size_t size = end_ - searched < kBlockSize ? end_ - searched : kBlockSize;
      if (!MarkCarriageReturns(data + searched, size, &marks_)) {
        // Only bytes read without cleaning can hold a NUL or a Ctrl-Z.
        CleanRest();
        continue;  // the block again, cleaned
      }
      if (clean_end_ < searched + size) clean_end_ = searched + size;
      const size_t words = (size + 63) / 64;
      for (size_t k = 0; k < words; ++k) {
        uint64_t mask = marks_[k];
        while (mask != 0) {
          const size_t cr = searched + 64 * k + static_cast<size_t>(__builtin_ctzll(mask));
          mask &= mask - 1;
          // A CR directly after an LF that stayed in the line stays too.
          if (cr > begin && data[cr - 1] == '\n') continue;
          const size_t start = begin;
          // data[end_] is a NUL, so an LF is consumed only inside the text.
          begin = cr + 1 + (data[cr + 1] == '\n' ? 1 : 0);
          on_line(std::string_view(data + start, cr - start));
        }
      }
      searched += size;
    }
    begin_ = begin;
    // A CR as the buffer's last byte: an LF at the front of the next bytes
    // belongs to it.
    if (begin == end_ && end_ > 0 && data[end_ - 1] == '\r') skip_lf_ = true;
    const size_t kept = end_ - begin;
    if (!Fill(false)) {
      if (begin_ < end_) {
        const size_t start = begin_;
        begin_ = end_;
        on_line(std::string_view(buffer_.data() + start, end_ - start));
      }
      return;
    }
    searched = begin_ + kept;
  }
}

// The ways of finding a block's CRs; readers use the fastest the host has.
enum class BlockSearch : uint8_t { kPortable, kSse2, kAvx2 };

// For tests: makes every reader use `search` from now on. Returns false,
// changing nothing, when the host cannot run it.
bool UseBlockSearch(BlockSearch search);

// The whole text of a source, up to its end or its first Ctrl-Z, without
// its NUL bytes.
std::string ReadAllText(ByteSource* source);

}  // namespace tierlog
