// Reading the program's text files. A text ends at its physical end or at the
// first Ctrl-Z (code 26); NUL bytes are dropped wherever they stand.
//
// Lines: a line ends at a CR, and an LF directly after that CR is consumed
// with it. An LF anywhere else stays in the line, and so does a CR directly
// after such an LF. The last line needs no CR. Lines have no length limit;
// memory grows only with the longest line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_stream.h"

namespace tierlog {

class LineReader {
 public:
  explicit LineReader(ByteSource* source, size_t buffer_size = 256 * 1024);

  // Reads the next line into `*line` (without its CR), a view that stays
  // valid until the next call. Returns false at the end of the text.
  // Raises what the source raises.
  bool ReadLine(std::string_view* line);

 private:
  // Reads more bytes after `end_`; returns false when the text has ended.
  bool Fill();

  ByteSource* source_;
  std::vector<char> buffer_;
  size_t begin_ = 0;  // first byte not yet returned
  size_t end_ = 0;    // end of the bytes read so far
  bool at_end_ = false;
  bool skip_lf_ = false;  // the last line ended at the buffer's end with a CR
};

// The whole text of a source, up to its end or its first Ctrl-Z, without
// its NUL bytes.
std::string ReadAllText(ByteSource* source);

}  // namespace tierlog
