// The current directory on Windows: names as the system takes them.
#include <windows.h>

#include <string>

#include "common/error.h"
#include "platform/current_directory.h"
#include "platform/error_map.h"
#include "platform/wide_text.h"

namespace tierlog {

void ChangeCurrentDirectory(std::string_view name) {
  if (!::SetCurrentDirectoryW(WideFromBytes(name).c_str())) {
    Raise(ErrorCodeForWindowsError(::GetLastError(), FileOperation::kChangeDirectory));
  }
}

bool IsDirectory(std::string_view name) {
  const DWORD attributes = ::GetFileAttributesW(WideFromBytes(name).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace tierlog
