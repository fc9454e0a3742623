// Reading an error log's lines in tests.
#include "support/error_log_lines.h"

#include <gtest/gtest.h>

namespace tierlog::test {
namespace {

// True for "MM-DD-YYYY HH:MM:SS ".
bool IsLogStamp(std::string_view text) {
  constexpr std::string_view kShape = "99-99-9999 99:99:99 ";
  if (text.size() != kShape.size()) return false;
  for (size_t i = 0; i < kShape.size(); ++i) {
    bool digit = text[i] >= '0' && text[i] <= '9';
    // A 9 in the shape accepts any digit and other characters must match exactly. Only the form
    // counts: "99-99-9999 99:99:99 " passes too.
    if (kShape[i] == '9' ? !digit : text[i] != kShape[i]) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> ErrorLogBodies(std::string_view log) {
  std::vector<std::string> bodies;
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find("\r\n", start);
    if (end == std::string_view::npos) {
      // The failure is not fatal: the unended rest is left out and the bodies found so far are
      // returned.
      ADD_FAILURE() << "error log line without CR LF: " << log.substr(start);
      break;
    }
    std::string line(log.substr(start, end - start));
    EXPECT_TRUE(line.size() >= 20 && IsLogStamp(line.substr(0, 20))) << line;
    // A line too short for a stamp is kept whole, so the bodies still match the ended lines one
    // for one.
    bodies.push_back(line.size() >= 20 ? line.substr(20) : line);
    start = end + 2;
  }
  return bodies;
}

}  // namespace tierlog::test
