// The process's current directory, from which every relative name is taken:
// made another one for "-C DIR", and asked whether a name is a directory.
#pragma once

#include <string_view>

namespace tierlog {

// Names given as `name` are not empty and hold no NUL character.

// Makes the directory `name` (DOS-style on POSIX, resolved as the opens
// resolve names; relative to the current directory) the current directory.
// Raises Error: 76 (path not found) when it does not exist or is no
// directory, 75 (path/file access error) when it may not be entered, 64
// (bad file name) when it is too long.
void ChangeCurrentDirectory(std::string_view name);

// Whether `name` leads to a directory (links followed), resolved as the
// opens resolve names. Never raises.
bool IsDirectory(std::string_view name);

}  // namespace tierlog
