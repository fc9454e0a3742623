// Text between the program's bytes and the UTF-16 of the Windows API.
#pragma once

#include <string>
#include <string_view>

namespace tierlog {

// The UTF-16 form of `bytes`: read as UTF-8 when they are valid UTF-8 (as
// every ASCII text is), else byte by byte in the system's OEM code page, the
// one that DOS programs on the machine used for their names.
std::wstring WideFromBytes(std::string_view bytes);

// The UTF-8 form of `wide`; an unpaired surrogate becomes U+FFFD.
std::string Utf8FromWide(std::wstring_view wide);

}  // namespace tierlog
