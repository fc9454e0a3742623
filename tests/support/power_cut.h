// The states a power cut could leave on a disk, built from the changes that
// a run made to it (RecordingNativeFiles), as a disk that keeps only what it
// was told to keep may leave them.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "support/recording_native_files.h"

namespace tierlog::test {

// The sector a disk writes whole: a longer write may be torn between them.
inline constexpr size_t kSectorSize = 512;

// Calls `visit` with every state a power cut could leave after the first
// `done` of `changes`, for every `done` from 0 to all of them, starting from
// `lasting`. In each, every file and every directory keeps what it held at
// its last sync among those changes, and of its later changes any first few
// in their order, the first of the others possibly torn: a write of which
// only the first sectors went in, with the file's length already taken or
// not. Files and directories keep theirs independently of each other. Only
// the files that the names `watched` (paths such as "OUT/REPORT.TXT") lead
// to are built in each state; the others stay as `lasting` holds them.
void ForEachPowerCutState(const Disk& lasting, const std::vector<DiskChange>& changes,
                          const std::vector<std::string>& watched,
                          const std::function<void(const Disk& state, size_t done)>& visit);

}  // namespace tierlog::test
