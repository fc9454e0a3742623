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
  if (index_.empty()) index_.assign(kPlaces, -1);
  int32_t& at = index_[PlaceOf(day)];
  if (at < 0) {
    at = static_cast<int32_t>(days_.size());
    days_.emplace_back();
    day_of_.push_back(day);
  }
  return days_[static_cast<size_t>(at)];
}

void DayTally::Add(CallDay day, int16_t level, int64_t calls, int64_t minutes) {
  AddTo(&Of(day).levels, level, calls, minutes);
}

void DayTally::AddAborts(CallDay day, int64_t aborts) { Of(day).aborts += aborts; }

void DayTally::Add(const DayTally& other) {
  for (size_t i = 0; i < other.days_.size(); ++i) {
    const Day& counts = other.days_[i];
    Day& into = Of(other.day_of_[i]);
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
  std::vector<std::pair<size_t, size_t>> order;  // place, index
  for (size_t i = 0; i < days_.size(); ++i) order.emplace_back(PlaceOf(day_of_[i]), i);
  std::sort(order.begin(), order.end());
  std::vector<DayCounts> days;
  for (const auto& [place, i] : order) {
    const Day& counts = days_[i];
    DayCounts out{.day = day_of_[i], .levels = {}, .new_user_aborts = RowCount(counts.aborts)};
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
  LevelTables& start = scan->day_start;
  for (size_t word = 0; word < scan->day_touched.size(); ++word) {
    for (uint64_t bits = scan->day_touched[word]; bits != 0; bits &= bits - 1) {
      const size_t level = word * 64 + static_cast<size_t>(__builtin_ctzll(bits));
      const int64_t calls = int64_t{tables.level_calls[level]} - start.level_calls[level];
      const int64_t minutes = int64_t{tables.level_minutes[level]} - start.level_minutes[level];
      if (calls != 0 || minutes != 0) {
        scan->days->Add(day, static_cast<int16_t>(level), calls, minutes);
      }
      start.level_calls[level] = tables.level_calls[level];
      start.level_minutes[level] = tables.level_minutes[level];
    }
    scan->day_touched[word] = 0;
  }
  if (tables.new_user_aborts != start.new_user_aborts) {
    scan->days->AddAborts(day, int64_t{tables.new_user_aborts} - start.new_user_aborts);
    start.new_user_aborts = tables.new_user_aborts;
  }
}

}  // namespace tierlog
