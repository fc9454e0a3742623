// The environment held in memory.
#include "support/memory_environment.h"

namespace tierlog::test {

bool MemoryEnvironment::WriteStdout(std::string_view bytes) {
  if (stdout_fails) return false;
  out.append(bytes);
  return true;
}

}  // namespace tierlog::test
