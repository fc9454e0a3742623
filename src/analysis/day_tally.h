// What a scan counts per day: the calls and minutes per level and the new
// users' aborted log-ins that it adds to the level tables, each credited to
// the day of the call it belongs to. The scanners credit a day's counts at
// once, when the call they count switches to another day, as the change of
// the tables since the day began.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "analysis/call_day.h"
#include "analysis/ledger.h"
#include "analysis/scan_state.h"
#include "common/table_sizes.h"

namespace tierlog {

// Calls `change(level, calls, minutes)` for each level whose counts in
// `now` differ from those in `before` (tables of calls and minutes per
// level of one kind: the run's 32-bit tables or a chunk's 64-bit counts),
// in ascending levels.
template <typename Table, typename Change>
void ForEachChange(const Table& before, const Table& now, Change change) {
  // Most of the 256 levels did not change: each group of eight is told
  // first by comparing its bytes, which the compiler does a word at a time.
  constexpr size_t kGroup = 8;
  constexpr size_t kBytes = kGroup * sizeof now.level_calls[0];
  for (size_t first = 0; first < kLevelCount; first += kGroup) {
    if (std::memcmp(&now.level_calls[first], &before.level_calls[first], kBytes) == 0 &&
        std::memcmp(&now.level_minutes[first], &before.level_minutes[first], kBytes) == 0) {
      continue;
    }
    for (size_t level = first; level < first + kGroup; ++level) {
      if (now.level_calls[level] != before.level_calls[level] ||
          now.level_minutes[level] != before.level_minutes[level]) {
        change(static_cast<int16_t>(level),
               int64_t{now.level_calls[level]} - before.level_calls[level],
               int64_t{now.level_minutes[level]} - before.level_minutes[level]);
      }
    }
  }
}

// The credits of a stretch of one log (a chunk), in the order they came:
// each day's once, as the days of one log follow each other. Kept small, as
// the results of many chunks wait to be merged: a stretch whose counts of a
// day leave 32 bits is read in order instead.
struct DayCredits {
  struct Count {
    CallDay day;
    int16_t level;
    int32_t calls;
    int32_t minutes;
  };
  std::vector<Count> counts;
  std::vector<std::pair<CallDay, int64_t>> aborts;
};

// The counts of a run per day. A row per day, found by the day's place in
// the century of two-digit years, holds the calls and minutes of each level
// the run counted so far (its slots, in ascending levels) and the day's new
// users' aborts: some 16 bytes a day and level, and 150 KiB for the places
// once a day is counted, however many credits come. A new level, which a
// run meets a few times at most, widens every row.
class DayTally {
 public:
  // Credits `day` with the counts of `now` above those of `before`, and the
  // new users' aborts of `aborts_now` above `aborts_before`.
  template <typename Table>
  void Credit(CallDay day, const Table& before, const Table& now, int64_t aborts_before,
              int64_t aborts_now) {
    ForEachChange(before, now, [&](int16_t level, int64_t calls, int64_t minutes) {
      Add(day, level, calls, minutes);
    });
    if (aborts_now != aborts_before) AddAborts(day, aborts_now - aborts_before);
  }

  // Adds counts to a day and level, and a day's aborted log-ins of new users.
  void Add(CallDay day, int16_t level, int64_t calls, int64_t minutes) {
    const size_t slot = SlotOf(level);
    int64_t* row = RowOf(day);
    row[1 + 2 * slot] += calls;
    row[2 + 2 * slot] += minutes;
  }
  void AddAborts(CallDay day, int64_t aborts) { RowOf(day)[0] += aborts; }
  // Adds all that `other`, or a stretch's credits, hold.
  void Add(const DayTally& other);
  void Add(const DayCredits& credits);

  // Calls `visit(const DayCounts&)` with the counts of each day, in
  // ascending days and levels, as a ledger block holds them: none whose
  // counts came to 0, and no day that holds none. Raises Error(6) where a
  // day's count leaves the 32-bit range of the ledger's rows.
  template <typename Visit>
  void ForEachDay(Visit visit) const {
    DayCounts out;
    for (const int32_t row : index_) {
      if (row >= 0 && Counts(static_cast<size_t>(row), &out)) visit(out);
    }
  }
  // The same, all in one vector.
  std::vector<DayCounts> Days() const;
  // How many counts of a level of a day, and aborts of a day, are not 0:
  // the rows of a ledger block.
  size_t Rows() const;

 private:
  size_t SlotOf(int16_t level) {
    const int16_t slot = slot_of_[static_cast<size_t>(level)];
    return slot >= 0 ? static_cast<size_t>(slot) : NewSlot(level);
  }
  int64_t* RowOf(CallDay day) {
    if (index_.empty()) index_.assign(kPlaces, -1);
    const int32_t row = index_[PlaceOf(day)];
    return row >= 0 ? &counts_[static_cast<size_t>(row) * stride_] : NewRow(day);
  }
  size_t NewSlot(int16_t level);
  int64_t* NewRow(CallDay day);
  // The counts of row `row` in *out; false where they all came to 0.
  bool Counts(size_t row, DayCounts* out) const;

  static constexpr size_t kPlaces = 100 * 12 * 31 + 1;
  // The day's place: 0 for kUndatedDay, then the days of 00-01-01 on, 31 to
  // a month.
  static size_t PlaceOf(CallDay day) {
    if (day == kUndatedDay) return 0;
    const int year = day / 10000;
    const int month = day / 100 % 100;
    return static_cast<size_t>((year * 12 + month - 1) * 31 + day % 100 - 1) + 1;
  }

  std::vector<int32_t> index_;                                 // by place: the day's row, or -1
  std::vector<CallDay> day_of_;                                // the day of each row
  std::array<int16_t, kLevelCount> slot_of_ = MissingSlots();  // by level: its slot, or -1
  std::vector<int16_t> levels_;                                // the level of each slot, ascending
  size_t stride_ = 1;            // a row: the aborts, then calls and minutes of each slot
  std::vector<int64_t> counts_;  // the rows, in the order their days came

  static std::array<int16_t, kLevelCount> MissingSlots() {
    std::array<int16_t, kLevelCount> slots;
    slots.fill(-1);
    return slots;
  }
};

// Credits `day` in scan->days (which must be there) with what `tables` gained
// since scan->day_start, and begins the next day's counts at `tables`.
void CreditDay(CallDay day, const LevelTables& tables, ScanState* scan);

}  // namespace tierlog
