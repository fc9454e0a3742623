// What a scan counts per day: the calls and minutes per level and the new
// users' aborted log-ins that it adds to the level tables, each credited to
// the day of the call it belongs to. The scanners credit a day's counts at
// once, when the call they count switches to another day, as the change of
// the tables since the day began.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "analysis/call_day.h"
#include "analysis/ledger.h"
#include "analysis/scan_state.h"
#include "common/table_sizes.h"

namespace tierlog {

// Whether levels [first, first + 8) of `a` and `b` (tables of calls and
// minutes per level of one kind) hold the same counts: most of the 256
// levels do not change from day to day, and a group of eight is told at once.
template <typename Table>
bool SameGroup(const Table& a, const Table& b, size_t first) {
  using Count = std::decay_t<decltype(a.level_calls[0])>;
  using Bits = std::make_unsigned_t<Count>;
  Bits differ = 0;  // the bits in which any count differs
  for (size_t level = first; level < first + 8; ++level) {
    differ |= static_cast<Bits>(a.level_calls[level] ^ b.level_calls[level]) |
              static_cast<Bits>(a.level_minutes[level] ^ b.level_minutes[level]);
  }
  return differ == 0;
}

// Calls `change(level, calls, minutes)` for each level whose counts in
// `now` differ from those in `before` (tables of calls and minutes per
// level of one kind: the run's 32-bit tables or a chunk's 64-bit counts),
// in ascending levels.
template <typename Table, typename Change>
void ForEachChange(const Table& before, const Table& now, Change change) {
  for (size_t first = 0; first < kLevelCount; first += 8) {
    if (SameGroup(before, now, first)) continue;
    for (size_t level = first; level < first + 8; ++level) {
      if (now.level_calls[level] != before.level_calls[level] ||
          now.level_minutes[level] != before.level_minutes[level]) {
        change(static_cast<int16_t>(level),
               int64_t{now.level_calls[level]} - before.level_calls[level],
               int64_t{now.level_minutes[level]} - before.level_minutes[level]);
      }
    }
  }
}

// The same, and then the counts of `*start` are those of `now`: only the
// levels that changed are copied, so that a day's end reads the tables and
// writes next to nothing.
template <typename Table, typename Change>
void CatchUp(Table* start, const Table& now, Change change) {
  // Each level's counts are compared before they are copied.
  ForEachChange(*start, now, [&](int16_t level, int64_t calls, int64_t minutes) {
    change(level, calls, minutes);
    start->level_calls[static_cast<size_t>(level)] = now.level_calls[static_cast<size_t>(level)];
    start->level_minutes[static_cast<size_t>(level)] =
        now.level_minutes[static_cast<size_t>(level)];
  });
}

// The credits of a stretch of one log (a chunk), in the order they came:
// each day's once, as the days of one log follow each other. Kept small, as
// the results of many chunks wait to be merged: 12 bytes a count, the level
// in the day's word; a stretch whose counts of a day leave 32 bits is read
// in order instead.
struct DayCredits {
  struct Count {
    int32_t day_level;  // the day times 256, plus the level
    int32_t calls;
    int32_t minutes;

    static Count Of(CallDay day, int16_t level, int32_t calls, int32_t minutes) {
      return {day * 256 + level, calls, minutes};
    }
    CallDay day() const { return day_level >> 8; }
    int16_t level() const { return static_cast<int16_t>(day_level & 255); }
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
//
// What is added from Mark() on can be taken back (TakeBack()), for a log
// that is read again from its start: the credits are noted, 12 bytes each,
// until Keep().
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
    if (marked_) Note(day, level, calls, minutes);
    AddCounts(day, level, calls, minutes);
  }
  void AddAborts(CallDay day, int64_t aborts) {
    if (marked_) added_.aborts.emplace_back(day, aborts);
    RowOf(day)[0] += aborts;
  }
  // Adds all that a stretch's credits hold.
  void Add(const DayCredits& credits);

  // From here on what is added is noted, until Keep() forgets it or
  // TakeBack() takes it all back; either ends the notes.
  void Mark();
  void Keep();
  void TakeBack();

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
  // Raises Error(6) where ForEachDay() would, without visiting the days:
  // what a run tells before it touches the ledger.
  void CheckRanges() const;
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
  void AddCounts(CallDay day, int16_t level, int64_t calls, int64_t minutes) {
    const size_t slot = SlotOf(level);
    int64_t* row = RowOf(day);
    row[1 + 2 * slot] += calls;
    row[2 + 2 * slot] += minutes;
  }
  // Adds (`sign` 1) or takes back (-1) a stretch's credits.
  void AddCounts(const DayCredits& credits, int64_t sign);
  // Notes counts added since Mark(): those beyond 32 bits, which no stretch's
  // credits hold, as several.
  void Note(CallDay day, int16_t level, int64_t calls, int64_t minutes);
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
  bool marked_ = false;
  DayCredits added_;  // since Mark()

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
