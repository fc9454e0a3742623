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
  // Doubled: the room beyond the rows is never touched, so it takes no
  // memory of the process, and each row is copied twice at most. (Grown by
  // less, the copies of tens of thousands of rows each time, and the maps
  // of the system's memory made and dropped for them, cost more than the
  // rest of the days' work.)
  if (counts_.size() + stride_ > counts_.capacity()) {
    counts_.reserve(std::max(2 * counts_.capacity(), 64 * stride_));
  }
  counts_.resize(counts_.size() + stride_);
  return &counts_[row * stride_];
}

void DayTally::Add(const DayCredits& credits) {
  if (marked_) {
    added_.counts.insert(added_.counts.end(), credits.counts.begin(), credits.counts.end());
    added_.aborts.insert(added_.aborts.end(), credits.aborts.begin(), credits.aborts.end());
  }
  AddCounts(credits, 1);
}

void DayTally::AddCounts(const DayCredits& credits, int64_t sign) {
  // A stretch's credits come day after day: each day's row looked up once,
  // and again where a new row or slot moved the rows.
  int32_t day_level = -1;
  int64_t* row = nullptr;
  size_t rows = 0;
  size_t stride = 0;
  for (const DayCredits::Count& count : credits.counts) {
    const size_t slot = SlotOf(count.level());
    if (row == nullptr || (count.day_level ^ day_level) >> 8 != 0 || stride != stride_ ||
        rows != day_of_.size()) {
      row = RowOf(count.day());
      day_level = count.day_level;
      rows = day_of_.size();
      stride = stride_;
    }
    row[1 + 2 * slot] += sign * count.calls;
    row[2 + 2 * slot] += sign * count.minutes;
  }
  for (const auto& [day, aborts] : credits.aborts) RowOf(day)[0] += sign * aborts;
}

void DayTally::Note(CallDay day, int16_t level, int64_t calls, int64_t minutes) {
  // Counts beyond 32 bits in pieces that each fit.
  constexpr int64_t kMost = std::numeric_limits<int32_t>::max();
  do {
    const int64_t some_calls = std::clamp(calls, -kMost, kMost);
    const int64_t some_minutes = std::clamp(minutes, -kMost, kMost);
    added_.counts.push_back(DayCredits::Count::Of(day, level, static_cast<int32_t>(some_calls),
                                                  static_cast<int32_t>(some_minutes)));
    calls -= some_calls;
    minutes -= some_minutes;
  } while (calls != 0 || minutes != 0);
}

void DayTally::Mark() {
  Keep();
  marked_ = true;
}

void DayTally::Keep() {
  // Emptied, their room kept for the next log's notes.
  marked_ = false;
  added_.counts.clear();
  added_.aborts.clear();
}

void DayTally::TakeBack() {
  // A day or a level that only the notes brought keeps its row or slot, its
  // counts 0 again, which no block shows.
  marked_ = false;
  AddCounts(added_, -1);
  Keep();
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

void DayTally::CheckRanges() const {
  // Every count a row may show, the zeros too, which pass.
  for (const int64_t count : counts_) RowCount(count);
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
  DayTally& days = *scan->days;
  LevelTables& start = scan->day_start;
  CatchUp(&start, tables, [&](int16_t level, int64_t calls, int64_t minutes) {
    days.Add(day, level, calls, minutes);
  });
  if (tables.new_user_aborts != start.new_user_aborts) {
    days.AddAborts(day, tables.new_user_aborts - start.new_user_aborts);
    start.new_user_aborts = tables.new_user_aborts;
  }
}

}  // namespace tierlog
