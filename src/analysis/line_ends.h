// The line-end note of a caller log: whether its text (its bytes before the
// first Ctrl-Z) holds a byte at all, a CR, and an LF before it. A log with
// line feeds and no CR had its line ends converted, and reads as one line.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/byte_stream.h"

namespace tierlog {

// The note of a stretch of a log's text, or of the stretches read so far.
struct LineEnds {
  bool text = false;  // the text holds a byte (a NUL is one)
  bool cr = false;    // it holds a CR
  bool lf = false;    // it holds an LF before its first CR (anywhere, without one)

  bool LineFeedsOnly() const { return lf && !cr; }

  // The note of this stretch followed by `later`, whose text follows this
  // one's (this one's text did not end at a Ctrl-Z).
  void Then(const LineEnds& later) {
    text = text || later.text;
    if (cr) return;
    lf = lf || later.lf;
    cr = later.cr;
  }

  bool operator==(const LineEnds&) const = default;
};

// A source whose bytes are noted as they are read in order. Once a CR or
// the first Ctrl-Z has been read no later byte can change the note, and the
// reads are no longer searched.
class LineEndWatch : public ByteSource {
 public:
  explicit LineEndWatch(ByteSource* source) : source_(source) {}

  size_t Read(char* buffer, size_t size) override;

  // The note of the bytes read so far.
  const LineEnds& ends() const { return ends_; }

 private:
  ByteSource* source_;
  LineEnds ends_;
  bool settled_ = false;
};

}  // namespace tierlog
