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

size_t DayTally::NewSlot(int16_t level) {
  // Every row takes the slot in its place among the levels.
  const auto at = static_cast<size_t>(std::lower_bound(levels_.begin(), levels_.end(), level) -
                                      levels_.begin());
  const size_t stride = stride_ + 2;
  const size_t rows = day_of_.size();
  std::vector<int64_t> counts(rows * stride);
  for (size_t row = 0; row < rows; ++row) {
    const int64_t* from = &counts_[row * stride_];
    int64_t* to = &counts[row * stride];
    std::copy(from, from + 1 + 2 * at, to);
    std::copy(from + 1 + 2 * at, from + stride_, to + 3 + 2 * at);
  }
  counts_ = std::move(counts);
  stride_ = stride;
  levels_.insert(levels_.begin() + static_cast<std::ptrdiff_t>(at), level);
  for (size_t slot = at; slot < levels_.size(); ++slot) {
    slot_of_[static_cast<size_t>(levels_[slot])] = static_cast<int16_t>(slot);
  }
  return at;
}

int64_t* DayTally::NewRow(CallDay day) {
  const size_t row = day_of_.size();
  index_[PlaceOf(day)] = static_cast<int32_t>(row);
  day_of_.push_back(day);
  // Grown by an eighth at a time, not doubled: a run from no history over
  // decades of logs holds tens of thousands of rows.
  if (counts_.size() + stride_ > counts_.capacity()) {
    counts_.reserve(counts_.size() + std::max(counts_.size() / 8, 64 * stride_));
  }
  counts_.resize(counts_.size() + stride_);
  return &counts_[row * stride_];
}

void DayTally::Add(const DayTally& other) {
  // The slots of the other's levels here, made first: then no row moves
  // but where a new one is added.
  std::vector<size_t> slots;
  for (const int16_t level : other.levels_) SlotOf(level);
  for (const int16_t level : other.levels_) slots.push_back(SlotOf(level));
  for (size_t row = 0; row < other.day_of_.size(); ++row) {
    const int64_t* from = &other.counts_[row * other.stride_];
    int64_t* to = RowOf(other.day_of_[row]);
    to[0] += from[0];
    for (size_t slot = 0; slot < slots.size(); ++slot) {
      to[1 + 2 * slots[slot]] += from[1 + 2 * slot];
      to[2 + 2 * slots[slot]] += from[2 + 2 * slot];
    }
  }
}

void DayTally::Add(const DayCredits& credits) {
  // A stretch's credits come day after day: each day's row looked up once,
  // and again where a new row or slot moved the rows.
  CallDay day = kUndatedDay;
  int64_t* row = nullptr;
  size_t rows = 0;
  size_t stride = 0;
  for (const DayCredits::Count& count : credits.counts) {
    const size_t slot = SlotOf(count.level);
    if (row == nullptr || count.day != day || stride != stride_ || rows != day_of_.size()) {
      row = RowOf(count.day);
      day = count.day;
      rows = day_of_.size();
      stride = stride_;
    }
    row[1 + 2 * slot] += count.calls;
    row[2 + 2 * slot] += count.minutes;
  }
  for (const auto& [aborts_day, aborts] : credits.aborts) AddAborts(aborts_day, aborts);
}

bool DayTally::Counts(size_t row, DayCounts* out) const {
  const int64_t* counts = &counts_[row * stride_];
  out->day = day_of_[row];
  out->levels.clear();
  out->new_user_aborts = RowCount(counts[0]);
  for (size_t slot = 0; slot < levels_.size(); ++slot) {
    const int64_t calls = counts[1 + 2 * slot];
    const int64_t minutes = counts[2 + 2 * slot];
    if (calls != 0 || minutes != 0) {
      out->levels.push_back({levels_[slot], RowCount(calls), RowCount(minutes)});
    }
  }
  return !out->levels.empty() || out->new_user_aborts != 0;
}

size_t DayTally::Rows() const {
  size_t rows = 0;
  for (size_t row = 0; row < day_of_.size(); ++row) {
    const int64_t* counts = &counts_[row * stride_];
    rows += counts[0] != 0;
    for (size_t slot = 0; slot < levels_.size(); ++slot) {
      rows += (counts[1 + 2 * slot] | counts[2 + 2 * slot]) != 0;
    }
  }
  return rows;
}

std::vector<DayCounts> DayTally::Days() const {
  std::vector<DayCounts> days;
  ForEachDay([&](const DayCounts& day) { days.push_back(day); });
  return days;
}

void CreditDay(CallDay day, const LevelTables& tables, ScanState* scan) {
  scan->days->Credit(day, scan->day_start, tables, scan->day_start.new_user_aborts,
                     tables.new_user_aborts);
  scan->day_start = tables;
}

}  // namespace tierlog
