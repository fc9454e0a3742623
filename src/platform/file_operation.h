// The kinds of file operation whose failures the system error maps tell apart.
#pragma once

namespace tierlog {

enum class FileOperation {
  kOpenForReading,   // opening an existing file to read it
  kOpenForWriting,   // creating or truncating a file, or a read-write open
  kRead,             // reading from an open file
  kWrite,            // writing to an open file, truncating or closing it
  kChangeDirectory,  // making a directory the current one (-C DIR)
};

}  // namespace tierlog
