// The directory of a name on Windows: the system's full form of the name,
// without its last component.
#include <windows.h>

#include <string>

#include "platform/lookup_directory.h"
#include "platform/wide_text.h"

namespace tierlog {

std::string LookupDirectory(std::string_view name) {
  // An empty name has no full form; the current directory's is that of ".".
  std::wstring wide = name.empty() ? std::wstring(L".\\x") : WideFromBytes(name);
  DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return "the current directory";
  std::wstring full(needed, L'\0');
  wchar_t* part = nullptr;
  DWORD length = ::GetFullPathNameW(wide.c_str(), needed, full.data(), &part);
  if (length == 0 || length >= needed) return "the current directory";
  full.resize(part != nullptr ? static_cast<size_t>(part - full.data()) : length);
  // "C:\PCB\" is the directory C:\PCB; "C:\" stays the root.
  if (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
  return Utf8FromWide(full);
}

const bool kNamesHaveDrives = true;

}  // namespace tierlog
