// Caller-log text for tests.
#include "support/caller_log.h"

namespace tierlog::test {

std::string CallWithoutMinutes(std::string_view stamp, int level) {
  return std::string(kCallSeparator) + std::string(stamp) +
         " Node 1  JOHN DOE  (2400) (N)  SPRINGFIELD\r\n" +
         "      Caller Security: " + std::to_string(level) + "\r\n";
}

std::string Call(std::string_view stamp, int level, int minutes) {
  return CallWithoutMinutes(stamp, level) + "      Minutes Used: " + std::to_string(minutes) +
         "\r\n";
}

}  // namespace tierlog::test
