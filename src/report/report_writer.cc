// Report output operations with the column counter.
#include "report/report_writer.h"

#include "common/plain_number.h"
#include "report/numeric_template.h"

namespace tierlog {
namespace {

constexpr size_t kFlushSize = 8192;

}  // namespace

// The size is tested only after an append, so the extra 512 bytes let a write run past the
// threshold without a reallocation.
ReportWriter::ReportWriter(ByteSink* sink) : sink_(sink) { buffer_.reserve(kFlushSize + 512); }

void ReportWriter::Text(std::string_view text) {
  Advance(text);
  buffer_.append(text);
  FlushIfFull();
}

void ReportWriter::LineEnd() { Text("\r\n"); }

void ReportWriter::Tab(int column) {
  size_t target = column < 1 ? 0 : static_cast<size_t>(column - 1);
  // After the line end the counter is 0, so the unsigned subtraction below cannot wrap.
  if (counter_ > target) LineEnd();
  Blanks(static_cast<int>(target - counter_));
}

void ReportWriter::Blanks(int count) { Repeat(count, ' '); }

void ReportWriter::Repeat(int count, char c) {
  // Must come before the cast, which would turn -1 into a huge size.
  if (count <= 0) return;
  size_t start = buffer_.size();
  buffer_.append(static_cast<size_t>(count), c);
  Advance(std::string_view(buffer_).substr(start));
  FlushIfFull();
}

void ReportWriter::Plain(double value) { Text(PlainNumber(value)); }

void ReportWriter::Number(std::string_view numeric_template, double value) {
  // Formatted straight into the buffer; the counter then runs over the new
  // bytes, which hold no control characters unless the template does.
  size_t start = buffer_.size();
  AppendUnderTemplate(numeric_template, value, &buffer_);
  Advance(std::string_view(buffer_).substr(start));
  FlushIfFull();
}

void ReportWriter::Flush() {
  if (buffer_.empty()) return;
  std::string pending;
  // Emptied before the hand-over: if Write raises, a later Flush finds nothing to send twice. The
  // column counter is left alone, so a flush in mid-line does not disturb Tab.
  pending.swap(buffer_);
  buffer_.reserve(kFlushSize + 512);
  sink_->Write(pending);
}

void ReportWriter::Advance(std::string_view bytes) {
  // Where char is signed, bytes from 0x80 up are negative; the cast below makes them count.
  for (char c : bytes) {
    if (c == '\r') {
      counter_ = 0;
    } else if (static_cast<unsigned char>(c) >= 32) {
      ++counter_;
    }
  }
}

void ReportWriter::FlushIfFull() {
  if (buffer_.size() >= kFlushSize) Flush();
}

}  // namespace tierlog
