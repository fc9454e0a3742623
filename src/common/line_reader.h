// Reading the program's text files. A text ends at its physical end or at the
// first Ctrl-Z (code 26); NUL bytes are dropped wherever they stand.
//
// Lines: a line ends at a CR, and an LF directly after that CR is consumed
// with it. An LF anywhere else stays in the line, and so does a CR directly
// after such an LF. The last line needs no CR. Lines have no length limit;
// memory grows only with the longest line.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_kernels.h"
#include "common/byte_stream.h"

namespace tierlog {

// The line rule at a CR: `cr` is a CR in the line that began at `start`, and
// `next` the byte after it (NUL at the end of the text). Returns 0 when the
// CR stays in the line (it directly follows an LF of the line); else the
// length of the line end there, 2 when an LF follows the CR and 1 when none
// does.
inline size_t LineEndAt(const char* start, const char* cr, char next) {
  if (cr != start && cr[-1] == '\n') return 0;
  return next == '\n' ? 2 : 1;
}

// The first line of a text that is already cut at its Ctrl-Z and rid of its
// NULs, and the number of bytes it takes with its line end (the whole text
// when no CR ends it).
struct FirstLine {
  std::string_view line;
  size_t length = 0;
};
FirstLine SplitFirstLine(std::string_view text);

// What a reader with a buffer limit raises for a line longer than that.
class LineTooLong : public std::exception {
 public:
  const char* what() const noexcept override { return "line longer than the reader's buffer"; }
};

// The lines of one block of a reader's buffer, handed out in order. A block
// is a small value: a handler may take the lines from a copy, which the
// compiler can keep in registers, and assign the copy back.
class LineBlock {
 public:
  // Sets *line to the next line of the block, without its line end, and
  // returns true; returns false when the block holds no more lines. The
  // view is valid until the block's handler returns.
  bool Next(PaddedView* line) {
    for (;;) {
      if (mask_ != 0) {
        const char* cr = group_ + static_cast<unsigned>(std::countr_zero(mask_));
        mask_ &= mask_ - 1;
        // The byte after the text is a NUL, so cr[1] is one of the text's or it.
        const size_t end_length = LineEndAt(begin_, cr, cr[1]);
        if (end_length == 0) continue;
        *line = PaddedView(begin_, static_cast<size_t>(cr - begin_));
        begin_ = cr + end_length;
        return true;
      }
      if (mark_ == marks_end_) return NextTail(line);
      mask_ = *mark_++;
      group_ += 64;
    }
  }

 private:
  friend class LineReader;

  // The last line of the text, which no CR ends, once.
  bool NextTail(PaddedView* line) {
    if (!tail_) return false;
    tail_ = false;
    *line = PaddedView(begin_, static_cast<size_t>(text_end_ - begin_));
    begin_ = text_end_;
    return true;
  }

  const char* begin_ = nullptr;          // start of the next line
  const char* group_ = nullptr;          // the 64 bytes whose CRs mask_ marks
  uint64_t mask_ = 0;                    // their CRs not yet handed out
  const uint64_t* mark_ = nullptr;       // the marks of the next 64 bytes
  const uint64_t* marks_end_ = nullptr;  // the end of the block's marks
  const char* text_end_ = nullptr;       // end of the bytes read so far
  bool tail_ = false;                    // the last line, without a CR, is to come
};

class LineReader {
 public:
  // Bytes after the end of each line handed out that may be read, whatever
  // they hold (they belong to the next lines or to unused buffer space).
  static constexpr size_t kReadableSlack = PaddedView::kSlack;
  static constexpr size_t kDefaultBufferSize = 256 * 1024;

  // Reads `source` with `kernels` (the host's fastest unless a test names
  // others); the buffer starts at `buffer_size` bytes and grows for longer
  // lines up to `buffer_limit` bytes: a line that does not fit in that raises
  // LineTooLong.
  explicit LineReader(ByteSource* source, size_t buffer_size = kDefaultBufferSize,
                      const ByteKernels& kernels = HostKernels(), size_t buffer_limit = SIZE_MAX);

  // Calls `on_block(LineBlock&)` for blocks of lines, in order, until every
  // line of the text is handed out; each call must take every line of its
  // block. What the source or `on_block` raises goes through, and the reader
  // is not to be used after that.
  template <typename OnBlock>
  void ForEachBlock(OnBlock&& on_block);

  // Whether the text ended at a Ctrl-Z rather than at the source's end (and
  // the source was read no further).
  bool ended_at_ctrl_z() const { return ended_at_ctrl_z_; }
  // Where that Ctrl-Z stood among the source's bytes (0 for the first);
  // -1 while the text has not ended at one.
  int64_t ctrl_z_offset() const { return ctrl_z_offset_; }
  // How many bytes the source has given.
  int64_t bytes_read() const { return bytes_read_; }

 private:
  // Bytes whose line ends are found in one pass before their lines are
  // handed out; small enough to stay in the first-level cache.
  static constexpr size_t kBlockSize = 16 * 1024;

  // Reads more bytes after `end_`, moving the unread part to the front of
  // the buffer first; the new bytes may hold NULs and a Ctrl-Z. Returns
  // false when the text has ended.
  bool Fill();
  // Cuts what Fill read at a Ctrl-Z and drops its NULs.
  void CleanRest();

  ByteSource* source_;
  const ByteKernels* kernels_;
  size_t buffer_limit_;
  std::vector<char> buffer_;  // kReadableSlack more than its capacity; [end_] is NUL
  size_t begin_ = 0;          // first byte not yet handed out
  size_t end_ = 0;            // end of the bytes read so far
  size_t clean_end_ = 0;      // bytes from here to end_ may hold NULs or a Ctrl-Z
  bool at_end_ = false;
  bool ended_at_ctrl_z_ = false;
  int64_t ctrl_z_offset_ = -1;
  int64_t bytes_read_ = 0;
  bool skip_lf_ = false;  // the last line ended at the buffer's end with a CR
  std::array<uint64_t, kBlockSize / 64> marks_;
};

template <typename OnBlock>
void LineReader::ForEachBlock(OnBlock&& on_block) {
  size_t searched = begin_;  // bytes before this hold no unhandled line end
  LineBlock block;
  for (;;) {
    if (skip_lf_) {
      CleanRest();  // the new bytes may be NULs only
      if (begin_ < end_) {
        if (buffer_[begin_] == '\n') ++begin_;
        skip_lf_ = false;
        if (searched < begin_) searched = begin_;
      }
    }
    const char* data = buffer_.data();
    while (searched < end_) {
      const size_t size = end_ - searched < kBlockSize ? end_ - searched : kBlockSize;
      // A CR at the block's end may take an LF from the next byte, which
      // must be clean by then; else the block is cleaned first. Only bytes
      // read without cleaning can hold a NUL or a Ctrl-Z.
      if (!kernels_->mark_carriage_returns(data + searched, size, marks_.data()) ||
          (searched + size < end_ && data[searched + size] == '\0')) {
        CleanRest();
        continue;  // the block again, cleaned
      }
      if (clean_end_ < searched + size) clean_end_ = searched + size;
      block.begin_ = data + begin_;
      block.group_ = data + searched;
      block.mask_ = marks_[0];
      block.mark_ = marks_.data() + 1;
      block.marks_end_ = marks_.data() + (size + 63) / 64;
      on_block(block);
      begin_ = static_cast<size_t>(block.begin_ - data);
      searched += size;
    }
    // A CR as the buffer's last byte: an LF at the front of the next bytes
    // belongs to it.
    if (begin_ == end_ && end_ > 0 && data[end_ - 1] == '\r') skip_lf_ = true;
    const size_t kept = end_ - begin_;
    if (!Fill()) {
      if (begin_ < end_) {
        block.begin_ = buffer_.data() + begin_;
        block.text_end_ = buffer_.data() + end_;
        block.mask_ = 0;
        block.mark_ = block.marks_end_;
        block.tail_ = true;
        on_block(block);
        begin_ = end_;
      }
      return;
    }
    searched = begin_ + kept;
  }
}

// The whole text of a source, up to its end or its first Ctrl-Z, without
// its NUL bytes.
std::string ReadAllText(ByteSource* source);

}  // namespace tierlog
