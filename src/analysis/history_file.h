// The history file: one 2090-byte little-endian record that carries the
// per-level tables from run to run.
#pragma once

#include <cstddef>
#include <string_view>

#include "analysis/scan_state.h"
#include "common/file_system.h"
#include "common/fixed_text.h"

namespace tierlog {

inline constexpr size_t kHistoryRecordSize = 2090;

// What the history file supplied.
struct HistoryState {
  double hist_last_stamp = 0;
  StampText hist_last_text{std::string_view("No Data")};
  StampText hist_first_text;  // NULs until read
};

// Sets the scan's start values; with a `history_name`, loads the file's
// record. A missing file, or an empty one, loads nothing (and is not
// created); a file shorter than the record reads as zeros beyond its end.
// Raises on file failures.
void ReadHistory(std::string_view history_name, FileSystem* files, ScanState* scan,
                 HistoryState* history, LevelTables* tables);

// With a `history_name`: sets the period's first text, then replaces the file
// whole with one that holds the record and, after it, the old file's bytes
// beyond the record (a file longer than the record is never shortened), and
// returns once the new file is on the disk and in place. Until then the old
// file (or its absence) stays as it was. Without a name, does nothing.
void WriteHistory(std::string_view history_name, FileSystem* files, ScanState* scan,
                  HistoryState* history, const LevelTables& tables);

}  // namespace tierlog
