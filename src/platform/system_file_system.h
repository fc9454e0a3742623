// The operating system's files behind the FileSystem interface.
//
// Names are DOS-style: "\" separates directories as well as "/". When a name
// does not exist with its exact case, an existing file or directory that
// matches it case-insensitively, component by component, is used; a newly
// created file gets the name as given.
#pragma once

#include <memory>
#include <string_view>

#include "common/file_system.h"
#include "platform/native_file.h"

namespace tierlog {

// The lock file of OutputLock: one in each directory where a run replaces a
// file, made empty by the first run there and left for the next.
inline constexpr std::string_view kLockFileName = "TIERLOG.LCK";

// The system's own files.
std::unique_ptr<FileSystem> NewSystemFileSystem();

// The same over `native` (not owned, and it must outlive the file system):
// tests hand in calls that they record or fail.
std::unique_ptr<FileSystem> NewSystemFileSystem(NativeFiles* native);

}  // namespace tierlog
