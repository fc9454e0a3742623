// Text cuts and searches.
#include "common/text_cut.h"

#include "common/error.h"

namespace tierlog {
namespace {

// Limits a count to the size of the text. The negative test must come first, as the cast would
// turn -1 into a huge count; comparing in 64 bits keeps a large count from being shortened before
// it is limited.
size_t Clamp(int64_t count, size_t size) {
  if (count < 0) Raise(ErrorCode::kIllegalFunctionCall);
  return static_cast<uint64_t>(count) < size ? static_cast<size_t>(count) : size;
}

}  // namespace

std::string_view FirstChars(std::string_view text, int64_t count) {
  return text.substr(0, Clamp(count, text.size()));
}

std::string_view LastChars(std::string_view text, int64_t count) {
  size_t n = Clamp(count, text.size());
  // n is at most the size, so the subtraction can't wrap.
  return text.substr(text.size() - n);
}

std::string_view MidChars(std::string_view text, int64_t position, int64_t count) {
  if (position < 1) Raise(ErrorCode::kIllegalFunctionCall);
  // Checked before the position is compared with the end, so a negative count raises even where
  // the cut would be empty.
  size_t n = Clamp(count, text.size());
  if (static_cast<uint64_t>(position) > text.size()) return {};
  return text.substr(static_cast<size_t>(position - 1), n);
}

std::string_view MidChars(std::string_view text, int64_t position) {
  // The full size is more than can remain after position 1; substr stops at the end.
  return MidChars(text, position, static_cast<int64_t>(text.size()));
}

size_t FindText(std::string_view text, std::string_view what) {
  size_t found = text.find(what);
  return found == std::string_view::npos ? 0 : found + 1;
}

std::string_view TrimLeadingBlanks(std::string_view text) {
  size_t start = text.find_first_not_of(' ');
  return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

std::string_view TrimTrailingBlanks(std::string_view text) {
  size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

}  // namespace tierlog
