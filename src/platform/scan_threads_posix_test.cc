#include <gtest/gtest.h>
#include <sched.h>

#include "platform/scan_threads.h"

namespace tierlog {
namespace {

// The CPUs counted are those of the affinity mask: the calling thread's mask
// cut to one CPU, then to two, is what is counted.
TEST(ScanThreads, UsableCpusAreThoseOfTheAffinityMask) {
  cpu_set_t all;
  CPU_ZERO(&all);
  ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(UsableCpuCount(), CPU_COUNT(&all));
  cpu_set_t some;
  CPU_ZERO(&some);
  int taken = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
    if (!CPU_ISSET(cpu, &all)) continue;
    CPU_SET(cpu, &some);
    ++taken;
    ASSERT_EQ(::sched_setaffinity(0, sizeof some, &some), 0);
    EXPECT_EQ(UsableCpuCount(), taken);
  }
  ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
}

}  // namespace
}  // namespace tierlog
