// The report's output operations over a byte sink: text, line ends, column
// positioning, blanks, repeated characters, plain numbers and numbers under
// a numeric template, with the column counter that positioning relies on.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/byte_stream.h"

namespace tierlog {

// Buffers what it writes and hands it to the sink in large pieces; Flush()
// hands over the rest. Nothing is flushed on destruction: a caller that
// stops on an Error flushes first if what was written is to stay.
class ReportWriter {
 public:
  // `sink` must outlive the writer.
  explicit ReportWriter(ByteSink* sink);
  ReportWriter(const ReportWriter&) = delete;
  ReportWriter& operator=(const ReportWriter&) = delete;

  // Writes the bytes as they are.
  void Text(std::string_view text);
  // CR LF.
  void LineEnd();
  // Positions to the 1-based `column` (below 1 counts as 1): a line end
  // first when the counter is already past column - 1, then blanks until it
  // equals column - 1.
  void Tab(int column);
  // `count` blanks; nothing for 0 or less.
  void Blanks(int count);
  // `count` copies of `c`; nothing for 0 or less.
  void Repeat(int count, char c);
  // The plain number form: sign position, digits, one blank.
  void Plain(double value);
  // `value` under `numeric_template`; raises Error(5) for a template
  // without a digit position.
  void Number(std::string_view numeric_template, double value);

  // Hands everything written so far to the sink. What the sink raises
  // propagates; the bytes of a failed hand-over are not offered again.
  void Flush();

  // Characters since the last CR: bytes of 32 and above count one each,
  // CR sets it to 0, other control bytes leave it.
  size_t column_counter() const { return counter_; }

 private:
  // Moves the column counter over `bytes`.
  void Advance(std::string_view bytes);
  void FlushIfFull();

  ByteSink* sink_;
  std::string buffer_;
  size_t counter_ = 0;
};

}  // namespace tierlog
