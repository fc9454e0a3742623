// Periods of days over the ledger.
#include "analysis/period.h"

#include <algorithm>
#include <limits>

#include "common/ascii_case.h"
#include "common/error.h"
#include "common/rounding.h"

namespace tierlog {
namespace {

// `time` goes between the brackets as it stands, so "23:59" on 940331 gives "03-31-94 (23:59)".
StampText DayStampText(CallDay day, std::string_view time) {
  return StampText(DayText(day) + " (" + std::string(time) + ")");
}

// Whether the stamps after `from` up to `to` meet the period's minutes.
bool Meets(double from, double to, const Period& period) {
  // The stamp `from` itself lies outside the stretch, so one that starts at the period's last
  // minute holds nothing of it; `to` lies inside, so one that ends at the first minute still does.
  return from < LastStampOf(period.last_day) && to >= FirstStampOf(period.first_day);
}

}  // namespace

std::optional<PeriodKind> PeriodShortcut(std::string_view word) {
  const std::string upper = UpperAscii(word);
  if (upper == "THIS-MONTH") return PeriodKind::kThisMonth;
  if (upper == "LAST-MONTH") return PeriodKind::kLastMonth;
  return std::nullopt;
}

std::optional<PeriodRequest> ReadPeriodDays(std::string_view from, std::string_view to,
                                            std::string* refusal) {
  const std::string words = "--period " + std::string(from) + " " + std::string(to) + ": ";
  const std::optional<CallDay> first = DayFromText(from);
  const std::optional<CallDay> last = DayFromText(to);
  for (auto [day, typed] : {std::pair{first, from}, std::pair{last, to}}) {
    // A text that reads as the undated day is refused like an unreadable one, because SumPeriod
    // passes that day over. FROM is checked first, so it is the one named when both are wrong.
    if (!day || *day == kUndatedDay) {
      *refusal = words + std::string(typed) + " is no day MM-DD-YY";
      return std::nullopt;
    }
  }
  // Equal days pass and make a period of one day.
  if (*first > *last) {
    *refusal = words + "the first day is after the last";
    return std::nullopt;
  }
  return PeriodRequest{.kind = PeriodKind::kDays, .first = *first, .last = *last};
}

Period ResolvePeriod(const PeriodRequest& request, CallDay today,
                     const std::vector<LedgerBlock>& blocks) {
  Period period;
  int year = today / 10000;
  int month = today / 100 % 100;
  switch (request.kind) {
    case PeriodKind::kDays:
      period.first_day = request.first;
      period.last_day = request.last;
      break;
    case PeriodKind::kLastMonth:
      // January wraps to December of the year before, and adding 99 modulo 100 keeps the two-digit
      // year from going negative: 105 is year 0, month 1, which becomes month 12 of year 99.
      if (--month == 0) {
        month = 12;
        year = (year + 99) % 100;
      }
      [[fallthrough]];
    case PeriodKind::kThisMonth:
      period.first_day = DayOf(year, month, 1);
      period.last_day = DayOf(year, month, DaysInMonth(year, month));
      break;
  }
  period.first_text = DayStampText(period.first_day, "00:00");
  period.last_text = DayStampText(period.last_day, "23:59");
  period.to_ledger_end = request.kind == PeriodKind::kThisMonth;
  if (period.to_ledger_end && !blocks.empty()) {
    // Only the header's text follows the ledger; last_day stays the month's end. When the last To
    // stamp lies in another month, as 9404140158 does for a clock in May, the text stays at 23:59
    // of the month's last day.
    const double last = blocks.back().to_stamp;
    std::optional<StampText> text = StampTextOf(last);
    if (text && last >= FirstStampOf(period.first_day) && last <= LastStampOf(period.last_day)) {
      period.last_text = *text;
    }
  }
  return period;
}

// A run may end in the middle of a day, so the same day can stand in two blocks and is added from
// both.
LevelTables SumPeriod(const std::vector<LedgerBlock>& blocks, const Period& period) {
  LevelTables sums;
  int32_t aborts = 0;
  for (const LedgerBlock& block : blocks) {
    for (const DayCounts& day : block.days) {
      if (day.day == kUndatedDay || day.day < period.first_day || day.day > period.last_day) {
        continue;
      }
      for (const LevelCount& count : day.levels) {
        const size_t level = static_cast<size_t>(count.level);
        sums.level_calls[level] = CheckedAdd(sums.level_calls[level], count.calls);
        sums.level_minutes[level] = CheckedAdd(sums.level_minutes[level], count.minutes);
      }
      aborts = CheckedAdd(aborts, day.new_user_aborts);
      // The sum is kept in 32 bits and checked after each day, so 32767 passes and 32768 raises
      // before the narrowing cast below.
      if (aborts > std::numeric_limits<int16_t>::max()) Raise(ErrorCode::kOverflow);
    }
  }
  sums.new_user_aborts = static_cast<int16_t>(aborts);
  return sums;
}

// The blocks must be in the order of their runs: the first and last stand for the ledger's ends,
// and neighbours are compared for breaks.
std::vector<PeriodGap> FindPeriodGaps(const std::vector<LedgerBlock>& blocks,
                                      const Period& period) {
  std::vector<PeriodGap> gaps;
  if (blocks.empty()) {
    gaps.push_back({.kind = PeriodGap::kNoLedger});
    return gaps;
  }
  const LedgerBlock& first = blocks.front();
  // A block holds only stamps after its From stamp, so one that begins exactly at the period's
  // first minute already lacks that minute.
  if (first.from_stamp != 0 && first.from_stamp >= FirstStampOf(period.first_day)) {
    gaps.push_back({.kind = PeriodGap::kBeginsLater, .stamp = first.from_stamp});
  }
  const LedgerBlock& last = blocks.back();
  // Either a call after the last day or a run after it proves the end covered. A To stamp of 03-31
  // 23:00 with a run on 04-01 at 04:15 leaves no gap for a period ending 03-31: the later run
  // found no later call.
  if (!period.to_ledger_end && last.to_stamp <= LastStampOf(period.last_day) &&
      !ClockAfterDay(last.run_stamp, period.last_day)) {
    gaps.push_back(
        {.kind = PeriodGap::kEndsEarlier, .stamp = last.to_stamp, .run_stamp = last.run_stamp});
  }
  for (size_t i = 1; i < blocks.size(); ++i) {
    const double from = blocks[i - 1].to_stamp;
    const double to = blocks[i].from_stamp;
    // A block that starts at the stamp where the one before ended continues it without a break. A
    // break counts only where it touches the period: one from 03-20 22:00 to 03-22 23:00 matters
    // to 03-20 but not to 03-23.
    if (from != to && Meets(from, to, period)) {
      gaps.push_back({.kind = PeriodGap::kBetweenRuns, .stamp = from, .to_stamp = to});
    }
  }
  int64_t undated = 0;
  for (const LedgerBlock& block : blocks) {
    if (!Meets(block.from_stamp, block.to_stamp, period)) continue;
    for (const DayCounts& day : block.days) {
      // Undated calls could belong to any day of their block, so the whole count is reported even
      // when the block only partly overlaps the period.
      if (day.day != kUndatedDay) continue;
      for (const LevelCount& count : day.levels) undated += count.calls;
    }
  }
  if (undated > 0) gaps.push_back({.kind = PeriodGap::kUndated, .count = undated});
  return gaps;
}

}  // namespace tierlog
