// The clock's Windows parts: the tick count that the 32-bit build supplies
// to the C++ runtime in place of the one Windows XP lacks.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/clock.h"

#if !defined(_WIN64)
// Not declared for Windows XP; the call goes through the import slot.
extern "C" __declspec(dllimport) ULONGLONG WINAPI GetTickCount64();
#endif

namespace tierlog {
namespace {

#if !defined(_WIN64)
TEST(ClockWin32, TickCountOfTheRuntimeIsTheMonotonicClock) {
  const int64_t before = MonotonicMilliseconds();
  const ULONGLONG ticks = GetTickCount64();
  const int64_t after = MonotonicMilliseconds();
  EXPECT_GE(ticks, static_cast<ULONGLONG>(before));
  EXPECT_LE(ticks, static_cast<ULONGLONG>(after));
}
#endif

// The runtime times a wait with that tick count: the wait must end.
TEST(ClockWin32, TimedWaitOfTheRuntimeEnds) {
  std::mutex mutex;
  std::condition_variable never;
  std::unique_lock<std::mutex> lock(mutex);
  const int64_t before = MonotonicMilliseconds();
  EXPECT_EQ(never.wait_for(lock, std::chrono::milliseconds(30)), std::cv_status::timeout);
  EXPECT_GE(MonotonicMilliseconds() - before, 25);
}

}  // namespace
}  // namespace tierlog
