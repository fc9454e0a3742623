// The history file: one 2090-byte little-endian record that carries the
// per-level tables from run to run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "analysis/scan_state.h"
#include "common/file_system.h"
#include "common/fixed_text.h"

namespace tierlog {

inline constexpr size_t kHistoryRecordSize = 2090;

// What a history file holds that no run writes: signs that something else
// wrote over it or cut it. Nothing is set for a file that a run wrote.
struct HistoryDamage {
  int64_t short_length = 0;         // above 0: the file's length, short of the record
  bool negative_count = false;      // calls, or new users' aborted log-ins, below 0
  bool last_text_undated = false;   // the last text is not the start of a dated line
  bool first_text_undated = false;  // nor the first
  bool stamp_unlike_text = false;   // the last stamp is not the stamp of the last text
  bool first_after_last = false;    // the first text is stamped after the last stamp

  bool Any() const {
    return short_length > 0 || negative_count || last_text_undated || first_text_undated ||
           stamp_unlike_text || first_after_last;
  }
};

// What the history file supplied.
struct HistoryState {
  double hist_last_stamp = 0;
  StampText hist_last_text{std::string_view("No Data")};
  StampText hist_first_text;  // NULs until read
  HistoryDamage damage;       // of the record read
};

// What of `length` bytes of a history file, read into `history` and
// `tables`, no run writes. A stamp text a run writes is the start of a dated
// line (its third byte "-"), or 16 NULs where no dated line set it; the last
// stamp is the stamp of the last text, and the first text's stamp is not
// above it; no count of calls is below 0 (minutes can be, from the logs).
HistoryDamage CheckHistoryRecord(int64_t length, const HistoryState& history,
                                 const LevelTables& tables);

// Sets the scan's start values; with a `history_name`, loads the file's
// record. A missing file, or an empty one, loads nothing (and is not
// created); a file shorter than the record reads as zeros beyond its end.
// Either way history->damage says what of it no run writes. Raises on file
// failures.
void ReadHistory(std::string_view history_name, FileSystem* files, ScanState* scan,
                 HistoryState* history, LevelTables* tables);

// Whether WriteHistory keeps the history's last stamp rather than taking the
// run's: where the history's is the later one, and it is the stamp of its
// text (one unlike its text no run wrote, and it holds nothing).
bool KeepsHistoryStamp(const HistoryState& history, const ScanState& scan);

// With a `history_name`: sets the period's first text; keeps the later of
// the history's last stamp and the run's (scan->last_stamp), with its text,
// in *scan, so that the stored stamp never moves back and the report's
// period ends where its counts do (a history stamp unlike its text, which no
// run wrote, is not kept); then replaces the file whole with one
// that holds the record and, after it, the old file's bytes beyond the
// record (a file longer than the record is never shortened), and returns
// once the new file is on the disk and in place. Until then the old file (or
// its absence) stays as it was. Returns whether the history's stamp was
// kept: the run's logs end before it, so none of their calls was new.
// Without a name, does nothing and returns false.
bool WriteHistory(std::string_view history_name, FileSystem* files, ScanState* scan,
                  HistoryState* history, const LevelTables& tables);

}  // namespace tierlog
