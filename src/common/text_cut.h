// Text cuts and searches with 1-based positions. A cut larger than the text
// gives what is there; a negative count raises Error(5).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tierlog {

// The first `count` characters.
std::string_view FirstChars(std::string_view text, int64_t count);
// The last `count` characters.
std::string_view LastChars(std::string_view text, int64_t count);
// `count` characters from `position`; raises Error(5) when position < 1.
std::string_view MidChars(std::string_view text, int64_t position, int64_t count);
// Everything from `position` on; raises Error(5) when position < 1.
std::string_view MidChars(std::string_view text, int64_t position);
// Position of the first occurrence of `what` (exact, case matters), 0 when absent.
size_t FindText(std::string_view text, std::string_view what);

// Without the leading blanks (code 32 only).
std::string_view TrimLeadingBlanks(std::string_view text);
// Without the trailing blanks (code 32 only).
std::string_view TrimTrailingBlanks(std::string_view text);

}  // namespace tierlog
