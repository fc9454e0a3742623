// ASCII case: the letters A-Z and a-z folded to one case, every other byte
// left as it is, whatever the locale. Names and the words of a command tail
// are compared and upper-cased this way.
#pragma once

#include <string>
#include <string_view>

namespace tierlog {

// `text` with a-z turned into A-Z.
std::string UpperAscii(std::string_view text);

// True when `a` and `b` are equal once their ASCII letters are folded to one
// case; every other byte must match exactly.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace tierlog
