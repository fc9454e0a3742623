// The thread count of a run, from the environment variable or the CPUs.
#include "platform/scan_threads.h"

#include <algorithm>
#include <cstdlib>

namespace tierlog {

int ScanThreadsFor(std::optional<std::string_view> setting, int usable_cpus) {
  constexpr int kMostThreads = 64;
  if (setting && !setting->empty() && setting->size() <= 2) {
    int value = 0;
    bool digits = true;
    for (char c : *setting) {
      digits = digits && c >= '0' && c <= '9';
      value = value * 10 + (c - '0');
    }
    if (digits && value >= 1 && value <= kMostThreads) return value;
  }
  // One CPU is left to the thread that merges the chunks' results, where
  // there are more than two.
  return std::clamp(usable_cpus > 2 ? usable_cpus - 1 : usable_cpus, 1, kMostScanThreads);
}

int SystemScanThreads() {
  // getenv returns null for an unset variable, and building a string_view from null is undefined,
  // so null becomes nullopt first.
  const char* setting = std::getenv("TIERLOG_THREADS");
  return ScanThreadsFor(
      setting == nullptr ? std::nullopt : std::optional<std::string_view>(setting),
      UsableCpuCount());
}

}  // namespace tierlog
