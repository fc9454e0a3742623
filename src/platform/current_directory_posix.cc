// The current directory on POSIX: DOS-style names, errno to error numbers.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/error.h"
#include "platform/current_directory.h"
#include "platform/dos_name.h"
#include "platform/error_map.h"

namespace tierlog {

void ChangeCurrentDirectory(std::string_view name) {
  if (::chdir(ResolveDosName(name).c_str()) != 0) {
    Raise(ErrorCodeForErrno(errno, FileOperation::kChangeDirectory));
  }
}

bool IsDirectory(std::string_view name) {
  struct stat info;
  return ::stat(ResolveDosName(name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace tierlog
