// Fuzzes the text line reader against a plain model of its rules, with the
// buffer size taken from the input so that lines cross buffer ends anywhere:
// ReadLine alone, and a few ReadLine calls followed by ForEachLine, whose
// views must leave kReadableSlack bytes readable after each line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_stream.h"
#include "common/line_reader.h"

namespace {

// The lines of `text` by the rules alone: the text ends at its end or its
// first Ctrl-Z, NULs are dropped, a line ends at a CR that does not directly
// follow an LF that stays in the line, and an LF directly after that CR is
// consumed.
std::vector<std::string> ModelLines(std::string_view text) {
  std::string clean;
  for (char c : text) {
    if (c == '\x1a') break;
    if (c != '\0') clean.push_back(c);
  }
  std::vector<std::string> lines;
  std::string line;
  bool in_line = false;
  for (size_t i = 0; i < clean.size(); ++i) {
    char c = clean[i];
    bool after_kept_lf = !line.empty() && line.back() == '\n';
    if (c == '\r' && !after_kept_lf) {
      lines.push_back(line);
      line.clear();
      in_line = false;
      if (i + 1 < clean.size() && clean[i + 1] == '\n') ++i;
    } else {
      line.push_back(c);
      in_line = true;
    }
  }
  if (in_line) lines.push_back(line);
  return lines;
}

// A source that hands out at most `step` bytes per read.
class SteppedSource : public tierlog::ByteSource {
 public:
  SteppedSource(std::string_view text, size_t step) : text_(text), step_(step) {}
  size_t Read(char* buffer, size_t size) override {
    size_t count = std::min({size, step_, text_.size() - position_});
    for (size_t i = 0; i < count; ++i) buffer[i] = text_[position_ + i];
    position_ += count;
    return count;
  }

 private:
  std::string_view text_;
  size_t step_;
  size_t position_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t buffer_size = 1 + data[0] % 64;
  size_t step = 1 + data[1] % 17;
  std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
#ifdef LINE_READER_FUZZ_PASS_CR_NUL_LF
  // Built this way only to fuzz on past the recorded finding
  // regression-crlf-split-by-nul-run: inputs with a CR, NULs and an LF pass.
  for (size_t cr = text.find('\r'); cr != std::string_view::npos; cr = text.find('\r', cr + 1)) {
    size_t next = text.find_first_not_of('\0', cr + 1);
    if (next != cr + 1 && next != std::string_view::npos && text[next] == '\n') return 0;
  }
#endif

  std::vector<std::string> expected = ModelLines(text);
  {
    SteppedSource source(text, step);
    tierlog::LineReader reader(&source, buffer_size);
    std::string_view line;
    size_t count = 0;
    while (reader.ReadLine(&line)) {
      if (count >= expected.size() || line != expected[count]) std::abort();
      ++count;
    }
    if (count != expected.size()) std::abort();
  }
  {
    SteppedSource source(text, step);
    tierlog::LineReader reader(&source, buffer_size);
    std::string_view line;
    size_t count = 0;
    const size_t read_first = data[1] / 17;
    while (count < read_first && reader.ReadLine(&line)) {
      if (count >= expected.size() || line != expected[count]) std::abort();
      ++count;
    }
    reader.ForEachLine([&](std::string_view each) {
      if (count >= expected.size() || each != expected[count]) std::abort();
      volatile char sink = 0;
      for (size_t i = 0; i < tierlog::LineReader::kReadableSlack; ++i) {
        sink = static_cast<char>(sink ^ each.data()[each.size() + i]);
      }
      ++count;
    });
    if (count != expected.size()) std::abort();
  }

  SteppedSource whole(text, step);
  std::string all = tierlog::ReadAllText(&whole);
  std::string clean;
  for (char c : text) {
    if (c == '\x1a') break;
    if (c != '\0') clean.push_back(c);
  }
  if (all != clean) std::abort();
  return 0;
}
