// UTF-8, the OEM code page and UTF-16 through the system's converters.
#include <windows.h>

#include <limits>

#include "platform/wide_text.h"

namespace tierlog {
namespace {

// MultiByteToWideChar into a string; an empty result when the bytes do not
// convert (with MB_ERR_INVALID_CHARS: when they are not valid in `code_page`).
bool Convert(UINT code_page, DWORD flags, std::string_view bytes, std::wstring* wide) {
  wide->clear();
  if (bytes.empty()) return true;
  if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return false;
  const int size = static_cast<int>(bytes.size());
  int needed = ::MultiByteToWideChar(code_page, flags, bytes.data(), size, nullptr, 0);
  if (needed <= 0) return false;
  wide->resize(static_cast<size_t>(needed));
  return ::MultiByteToWideChar(code_page, flags, bytes.data(), size, wide->data(), needed) ==
         needed;
}

}  // namespace

std::wstring WideFromBytes(std::string_view bytes) {
  std::wstring wide;
  if (Convert(CP_UTF8, MB_ERR_INVALID_CHARS, bytes, &wide)) return wide;
  Convert(CP_OEMCP, 0, bytes, &wide);
  return wide;
}

std::string Utf8FromWide(std::wstring_view wide) {
  std::string bytes;
  if (wide.empty() || wide.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
    return bytes;
  }
  const int size = static_cast<int>(wide.size());
  int needed = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return bytes;
  bytes.resize(static_cast<size_t>(needed));
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, bytes.data(), needed, nullptr, nullptr);
  return bytes;
}

}  // namespace tierlog
