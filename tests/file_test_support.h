// Small helpers for tests of file operations: the error an operation raises,
// and everything an input file still holds.
#pragma once

#include <functional>
#include <string>

#include "common/error.h"
#include "common/file_system.h"

namespace tierlog::testing {

// The number of the Error that `operation` raises, or 0 when it raises none.
inline int RaisedNumber(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const Error& error) {
    return error.number();
  }
  return 0;
}

// Reads `file` to its end in small pieces, so that reads are repeated.
inline std::string ReadAll(InputFile& file) {
  std::string text;
  char buffer[7];
  while (size_t got = file.Read(buffer, sizeof buffer)) text.append(buffer, got);
  return text;
}

}  // namespace tierlog::testing
