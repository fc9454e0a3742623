// The CPUs of the process's affinity mask on POSIX systems.
#include <sched.h>
#include <unistd.h>

#include "platform/scan_threads.h"

namespace tierlog {

int UsableCpuCount() {
#ifdef CPU_COUNT
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (::sched_getaffinity(0, sizeof cpus, &cpus) == 0) {
    const int count = CPU_COUNT(&cpus);
    if (count > 0) return count;
  }
#endif
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

}  // namespace tierlog
