// What a scan counts per day: the calls and minutes per level and the new
// users' aborted log-ins that it adds to the level tables, each credited to
// the day of the call it belongs to. The scanners credit a day's counts at
// once, when the call they count switches to another day, as the change of
// the tables since the day began.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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
  // The levels that changed, found first in a loop the compiler can
  // vectorize: most of the 256 did not.
  std::array<uint64_t, kLevelCount / 64> changed{};
  for (size_t level = 0; level < kLevelCount; ++level) {
    const bool differs = now.level_calls[level] != before.level_calls[level] ||
                         now.level_minutes[level] != before.level_minutes[level];
    changed[level / 64] |= uint64_t{differs} << (level % 64);
  }
  for (size_t word = 0; word < changed.size(); ++word) {
    for (uint64_t bits = changed[word]; bits != 0; bits &= bits - 1) {
      const size_t level = word * 64 + static_cast<size_t>(__builtin_ctzll(bits));
      change(static_cast<int16_t>(level),
             int64_t{now.level_calls[level]} - before.level_calls[level],
             int64_t{now.level_minutes[level]} - before.level_minutes[level]);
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

// The counts of a run per day. It holds each day once, with each of its
// levels once, found by the day's place in the century of two-digit years:
// its memory is 150 KiB for the places once a day is counted, some 32
// bytes a day and 24 a level of a day, however many credits come.
class DayTally {
 public:
  // Credits `day` with the counts of `now` above those of `before`, and the
  // new users' aborts of `aborts_now` above `aborts_before`.
  template <typename Table>
  void Credit(CallDay day, const Table& before, const Table& now, int64_t aborts_before,
              int64_t aborts_now) {
    Levels* levels = nullptr;
    ForEachChange(before, now, [&](int16_t level, int64_t calls, int64_t minutes) {
      if (levels == nullptr) levels = &Of(day).levels;
      AddTo(levels, level, calls, minutes);
    });
    if (aborts_now != aborts_before) Of(day).aborts += aborts_now - aborts_before;
  }

  // Adds counts to a day and level, and a day's aborted log-ins of new users.
  void Add(CallDay day, int16_t level, int64_t calls, int64_t minutes);
  void AddAborts(CallDay day, int64_t aborts);
  // Adds all that `other`, or a stretch's credits, hold.
  void Add(const DayTally& other);
  void Add(const DayCredits& credits);

  // The counts per day, in ascending days and levels, each day and level
  // once, as a ledger block holds them: none whose counts came to 0. Raises
  // Error(6) where a day's count leaves the 32-bit range of the ledger's
  // rows.
  std::vector<DayCounts> Days() const;

 private:
  struct Count {
    int16_t level;
    int64_t calls;
    int64_t minutes;
  };
  using Levels = std::vector<Count>;  // ascending levels
  struct Day {
    Levels levels;
    int64_t aborts = 0;
  };
  static void AddTo(Levels* levels, int16_t level, int64_t calls, int64_t minutes);
  // The day's place: 0 for kUndatedDay, then the days of 00-01-01 on, 31 to
  // a month.
  static size_t PlaceOf(CallDay day);
  Day& Of(CallDay day);

  std::vector<int32_t> index_;   // by place: where in days_ its day is, or -1
  std::vector<CallDay> day_of_;  // the day of each of days_
  std::vector<Day> days_;        // in the order they were first counted
};

// Credits `day` in scan->days (which must be there) with what `tables` gained
// since scan->day_start at the levels of scan->day_touched, and begins the
// next day's counts at `tables`.
void CreditDay(CallDay day, const LevelTables& tables, ScanState* scan);

}  // namespace tierlog
