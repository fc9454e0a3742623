// How many threads scan a large caller log: the CPUs this process may run
// on, or what the TIERLOG_THREADS environment variable says.
#pragma once

#include <optional>
#include <string_view>

namespace tierlog {

// The CPUs this process may run on (its affinity, where the system has one),
// at least 1.
int UsableCpuCount();

// The threads for a run: `setting` (TIERLOG_THREADS) when it is a whole
// number from 1 to 64, written in digits alone; otherwise `usable_cpus`, at
// most 8. 1 scans every log with the scanner of a whole log.
int ScanThreadsFor(std::optional<std::string_view> setting, int usable_cpus);

// ScanThreadsFor with the environment variable and the usable CPUs.
int SystemScanThreads();

}  // namespace tierlog
