// The counts per day of a scan.
#include "analysis/day_tally.h"

#include <algorithm>
#include <limits>

#include "common/error.h"

namespace tierlog {
namespace {

// A day's count in the 32 bits of a ledger row.
int32_t RowCount(int64_t count) {
  if (count < std::numeric_limits<int32_t>::min() || count > std::numeric_limits<int32_t>::max()) {
    Raise(ErrorCode::kOverflow);
  }
  return static_cast<int32_t>(count);
}

}  // namespace

void DayTally::AddTo(Levels* levels, int16_t level, int64_t calls, int64_t minutes) {
  // Credits come in ascending levels: most go at the end, or to a level that
  // is there.
  auto at = levels->end();
  if (!levels->empty() && levels->back().level >= level) {
    at = std::lower_bound(levels->begin(), levels->end(), level,
                          [](const Count& count, int16_t l) { return count.level < l; });
  }
  if (at != levels->end() && at->level == level) {
    at->calls += calls;
    at->minutes += minutes;
  } else {
    levels->insert(at, Count{level, calls, minutes});
  }
}

size_t DayTally::PlaceOf(CallDay day) {
  if (day == kUndatedDay) return 0;
  const int year = day / 10000;
  const int month = day / 100 % 100;
  return static_cast<size_t>((year * 12 + month - 1) * 31 + day % 100 - 1) + 1;
}

DayTally::Day& DayTally::Of(CallDay day) {
  constexpr size_t kPlaces = 100 * 12 * 31 + 1;
  if (days_.empty()) days_.resize(kPlaces);
  return days_[PlaceOf(day)];
}

void DayTally::Add(CallDay day, int16_t level, int64_t calls, int64_t minutes) {
  AddTo(&Of(day).levels, level, calls, minutes);
}

void DayTally::AddAborts(CallDay day, int64_t aborts) { Of(day).aborts += aborts; }

void DayTally::Add(const DayTally& other) {
  for (size_t place = 0; place < other.days_.size(); ++place) {
    const Day& counts = other.days_[place];
    if (counts.levels.empty() && counts.aborts == 0) continue;
    if (days_.empty()) days_.resize(other.days_.size());
    Day& into = days_[place];
    for (const Count& count : counts.levels) {
      AddTo(&into.levels, count.level, count.calls, count.minutes);
    }
    into.aborts += counts.aborts;
  }
}

void DayTally::Add(const DayCredits& credits) {
  // A stretch's credits come day after day: each day looked up once.
  CallDay day = kUndatedDay;
  Levels* levels = nullptr;
  for (const DayCredits::Count& count : credits.counts) {
    if (levels == nullptr || count.day != day) {
      day = count.day;
      levels = &Of(day).levels;
    }
    AddTo(levels, count.level, count.calls, count.minutes);
  }
  for (const auto& [aborts_day, aborts] : credits.aborts) Of(aborts_day).aborts += aborts;
}

std::vector<DayCounts> DayTally::Days() const {
  std::vector<DayCounts> days;
  for (size_t place = 0; place < days_.size(); ++place) {
    const Day& counts = days_[place];
    if (counts.levels.empty() && counts.aborts == 0) continue;
    // The day of the place.
    CallDay day = kUndatedDay;
    if (place > 0) {
      const size_t p = place - 1;
      day = static_cast<CallDay>((p / 372) * 10000 + (p / 31 % 12 + 1) * 100 + p % 31 + 1);
    }
    DayCounts out{.day = day, .levels = {}, .new_user_aborts = RowCount(counts.aborts)};
    for (const Count& count : counts.levels) {
      if (count.calls == 0 && count.minutes == 0) continue;
      out.levels.push_back({count.level, RowCount(count.calls), RowCount(count.minutes)});
    }
    // A day whose counts all came to nothing holds no row.
    if (!out.levels.empty() || out.new_user_aborts != 0) days.push_back(std::move(out));
  }
  return days;
}

void CreditDay(CallDay day, const LevelTables& tables, ScanState* scan) {
  scan->days->Credit(day, scan->day_start, tables, scan->day_start.new_user_aborts,
                     tables.new_user_aborts);
  scan->day_start = tables;
}

}  // namespace tierlog
