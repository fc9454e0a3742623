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

void DayTally::Add(CallDay day, int16_t level, int64_t calls, int64_t minutes) {
  counts_.push_back({day, level, calls, minutes});
  // Compacted when the entries have doubled since the last time, so that
  // each entry is folded a bounded number of times.
  if (counts_.size() >= 2 * compacted_ + 4096) Compact();
}

void DayTally::AddAborts(CallDay day, int64_t aborts) {
  if (!aborts_.empty() && aborts_.back().day == day) {
    aborts_.back().aborts += aborts;
  } else {
    aborts_.push_back({day, aborts});
  }
}

void DayTally::Add(const DayTally& other) {
  for (const Count& count : other.counts_) Add(count.day, count.level, count.calls, count.minutes);
  for (const Aborts& aborts : other.aborts_) AddAborts(aborts.day, aborts.aborts);
}

void DayTally::Compact() {
  std::sort(counts_.begin(), counts_.end(), [](const Count& a, const Count& b) {
    return a.day != b.day ? a.day < b.day : a.level < b.level;
  });
  size_t kept = 0;
  for (const Count& count : counts_) {
    if (kept > 0 && counts_[kept - 1].day == count.day && counts_[kept - 1].level == count.level) {
      counts_[kept - 1].calls += count.calls;
      counts_[kept - 1].minutes += count.minutes;
    } else {
      counts_[kept++] = count;
    }
  }
  counts_.resize(kept);
  compacted_ = kept;
}

std::vector<DayCounts> DayTally::Days() const {
  DayTally sorted = *this;
  sorted.Compact();
  std::vector<Aborts> aborts = aborts_;
  std::stable_sort(aborts.begin(), aborts.end(),
                   [](const Aborts& a, const Aborts& b) { return a.day < b.day; });
  std::vector<DayCounts> days;
  auto day_of = [&](CallDay day) -> DayCounts& {
    if (days.empty() || days.back().day != day) {
      days.push_back(DayCounts{.day = day, .levels = {}, .new_user_aborts = 0});
    }
    return days.back();
  };
  size_t a = 0;
  // Both in ascending days: a day's aborts go with its levels.
  auto aborts_before = [&](CallDay day, bool inclusive) {
    for (; a < aborts.size() && (aborts[a].day < day || (inclusive && aborts[a].day == day)); ++a) {
      DayCounts& counts = day_of(aborts[a].day);
      counts.new_user_aborts = RowCount(int64_t{counts.new_user_aborts} + aborts[a].aborts);
    }
  };
  for (const Count& count : sorted.counts_) {
    aborts_before(count.day, false);
    if (count.calls == 0 && count.minutes == 0) continue;
    day_of(count.day).levels.push_back(
        {count.level, RowCount(count.calls), RowCount(count.minutes)});
  }
  aborts_before(std::numeric_limits<CallDay>::max(), true);
  // A day whose counts all came to nothing holds no row.
  std::erase_if(
      days, [](const DayCounts& day) { return day.levels.empty() && day.new_user_aborts == 0; });
  return days;
}

}  // namespace tierlog
