// What a scan counts per day: the calls and minutes per level and the new
// users' aborted log-ins that it adds to the level tables, each credited to
// the day of the call it belongs to. The scanners credit a day's counts at
// once, when the call they count switches to another day, as the change of
// the tables since the day began.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/call_day.h"
#include "analysis/ledger.h"
#include "common/table_sizes.h"

namespace tierlog {

class DayTally {
 public:
  // Credits `day` with the counts of `now` above those of `before` (tables
  // of calls and minutes per level, and the new users' aborts), both of one
  // kind: the run's 32-bit tables or a chunk's 64-bit counts.
  template <typename Table>
  void Credit(CallDay day, const Table& before, const Table& now, int64_t aborts_before,
              int64_t aborts_now) {
    for (size_t level = 0; level < kLevelCount; ++level) {
      const int64_t calls = int64_t{now.level_calls[level]} - before.level_calls[level];
      const int64_t minutes = int64_t{now.level_minutes[level]} - before.level_minutes[level];
      if (calls != 0 || minutes != 0) Add(day, static_cast<int16_t>(level), calls, minutes);
    }
    if (aborts_now != aborts_before) AddAborts(day, aborts_now - aborts_before);
  }

  // Adds counts to a day and level, and a day's aborted log-ins of new users.
  void Add(CallDay day, int16_t level, int64_t calls, int64_t minutes);
  void AddAborts(CallDay day, int64_t aborts);
  // Adds all that `other` holds.
  void Add(const DayTally& other);

  // The counts per day, in ascending days and levels, each day and level
  // once, as a ledger block holds them. Raises Error(6) where a day's count
  // leaves the 32-bit range of the ledger's rows.
  std::vector<DayCounts> Days() const;

  bool empty() const { return counts_.empty() && aborts_.empty(); }

 private:
  struct Count {
    CallDay day;
    int16_t level;
    int64_t calls;
    int64_t minutes;
  };
  struct Aborts {
    CallDay day;
    int64_t aborts;
  };
  // Folds the entries of one day and level into one, so that memory grows
  // with the days and levels counted, not with the credits.
  void Compact();

  std::vector<Count> counts_;
  std::vector<Aborts> aborts_;
  size_t compacted_ = 0;  // the entries after the last Compact()
};

}  // namespace tierlog
