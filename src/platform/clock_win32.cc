// The wall clock, the local time and a monotonic millisecond count on Windows.
#include <windows.h>

#include <cstdint>

#include "platform/clock.h"

namespace tierlog {
namespace {

// FILETIME counts 100-nanosecond ticks from 1601-01-01 00:00:00 UTC.
constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kEpochInTicks = 116'444'736'000'000'000;  // 1970-01-01

int64_t FloorDivide(int64_t value, int64_t divisor) {
  int64_t quotient = value / divisor;
  return (value % divisor < 0) ? quotient - 1 : quotient;
}

}  // namespace

WallTime WallClockNow() {
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER ticks{};
  ticks.LowPart = now.dwLowDateTime;
  ticks.HighPart = now.dwHighDateTime;
  const int64_t since_epoch = static_cast<int64_t>(ticks.QuadPart) - kEpochInTicks;
  const int64_t seconds = FloorDivide(since_epoch, kTicksPerSecond);
  return {seconds, (since_epoch - seconds * kTicksPerSecond) * 100};
}

DateTime LocalDateTime(int64_t seconds) {
  DateTime result;
  // FILETIME starts in 1601 and its ticks fit in 63 bits; outside them, and
  // where the system cannot convert, there is no answer.
  constexpr int64_t kFirst = -kEpochInTicks / kTicksPerSecond;
  constexpr int64_t kLast = (INT64_MAX - kEpochInTicks) / kTicksPerSecond;
  if (seconds < kFirst || seconds > kLast) return result;
  ULARGE_INTEGER ticks{};
  ticks.QuadPart = static_cast<ULONGLONG>(seconds * kTicksPerSecond + kEpochInTicks);
  FILETIME utc{};
  utc.dwLowDateTime = ticks.LowPart;
  utc.dwHighDateTime = ticks.HighPart;
  SYSTEMTIME utc_fields{};
  SYSTEMTIME local{};
  if (!::FileTimeToSystemTime(&utc, &utc_fields) ||
      !::SystemTimeToTzSpecificLocalTime(nullptr, &utc_fields, &local)) {
    return result;
  }
  result.year = local.wYear;
  result.month = local.wMonth;
  result.day = local.wDay;
  result.hour = local.wHour;
  result.minute = local.wMinute;
  result.second = local.wSecond;
  return result;
}

int64_t MonotonicMilliseconds() {
  // The performance counter has 64 bits: no wrap in the life of a machine.
  LARGE_INTEGER frequency{};
  ::QueryPerformanceFrequency(&frequency);  // never fails from Windows XP on
  LARGE_INTEGER count{};
  ::QueryPerformanceCounter(&count);
  return CountInMilliseconds(count.QuadPart, frequency.QuadPart);
}

#if !defined(_WIN64)
// Windows XP has no GetTickCount64, and the C++ runtime's thread library
// calls it to time its waits. The 32-bit build fills the library's import
// slot for it with this function, so that no import of it is left: the
// milliseconds of the performance counter, which (unlike GetTickCount) do not
// wrap after 49.7 days. It calls nothing that could wait in turn.
namespace {
ULONGLONG WINAPI TickCount64() { return static_cast<ULONGLONG>(MonotonicMilliseconds()); }
}  // namespace
// Declared extern, since a const at namespace scope would otherwise stay in
// this file and never meet the library's reference.
extern "C" ULONGLONG(WINAPI* const tick_count64_slot)() __asm__("__imp__GetTickCount64@0");
ULONGLONG(WINAPI* const tick_count64_slot)() = TickCount64;
#endif

}  // namespace tierlog
