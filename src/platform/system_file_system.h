// The operating system's files behind the FileSystem interface.
//
// Names are DOS-style: "\" separates directories as well as "/". When a name
// does not exist with its exact case, an existing file or directory that
// matches it case-insensitively, component by component, is used; a newly
// created file gets the name as given.
#pragma once

#include <memory>

#include "common/file_system.h"

namespace tierlog {

std::unique_ptr<FileSystem> NewSystemFileSystem();

}  // namespace tierlog
