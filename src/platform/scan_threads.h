// How many threads scan a large caller log: the CPUs this process may run
// on, or what the TIERLOG_THREADS environment variable says.
#pragma once

#include <optional>
#include <string_view>

namespace tierlog {

// The CPUs this process may run on (its affinity, where the system has one),
// at least 1.
int UsableCpuCount();

// The most threads a run takes by itself. Each thread that scans a large log
// holds some 100 KiB, and up to 0.5 MiB for lines of 256 KiB: sixteen keep
// the run within a few MiB, and a disk seldom feeds more.
inline constexpr int kMostScanThreads = 16;

// The threads for a run: `setting` (TIERLOG_THREADS) when it is a whole
// number from 1 to 64, written in digits alone; otherwise `usable_cpus`
// less one when there are more than two (the run's own thread merges what
// the others scan), at most kMostScanThreads. 1 scans every log with the
// scanner of a whole log.
int ScanThreadsFor(std::optional<std::string_view> setting, int usable_cpus);

// ScanThreadsFor with the environment variable and the usable CPUs.
int SystemScanThreads();

}  // namespace tierlog
