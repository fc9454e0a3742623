/*
 * Checks the reading, resolving, summing and gap finding of periods against small ledgers written
 * out by hand. From and To stamps are numbers of the form YYMMDDHHMM, while run stamps carry a
 * four-digit year. The blocks of a ledger are listed in run order, and a block normally starts at
 * the To stamp of the one before, so that a jump between them is the gap under test. The tests of
 * sums and gaps get their periods from ResolvePeriod, so a fault there shows in them too.
 */
#include "analysis/period.h"

#include <gtest/gtest.h>

#include <string>

#include "support/expect_error.h"

namespace tierlog {
namespace {

// Each entry of `levels` is a level, its calls and its minutes, in that order: {10, 3, 40} is 3
// calls and 40 minutes at level 10.
DayCounts Day(CallDay day, std::vector<LevelCount> levels, int32_t new_user_aborts = 0) {
  return {.day = day, .levels = std::move(levels), .new_user_aborts = new_user_aborts};
}

// `logs_read` stays empty because no function of a period reads it.
LedgerBlock Block(double from, double to, double run, std::vector<DayCounts> days = {}) {
  return {.from_stamp = from,
          .to_stamp = to,
          .run_stamp = run,
          .days = std::move(days),
          .logs_read = {}};
}

// The clock's day and the empty ledger are fillers: a period of typed days takes both its ends
// from the request.
Period Days(CallDay first, CallDay last) {
  return ResolvePeriod({.kind = PeriodKind::kDays, .first = first, .last = last}, 940501, {});
}

TEST(Period, TheWordsOfAPeriod) {
  EXPECT_EQ(PeriodShortcut("this-month"), PeriodKind::kThisMonth);
  EXPECT_EQ(PeriodShortcut("Last-Month"), PeriodKind::kLastMonth);
  EXPECT_EQ(PeriodShortcut("month"), std::nullopt);
  EXPECT_EQ(PeriodShortcut("03-01-94"), std::nullopt);
  struct Case {
    std::string_view from, to;
    std::string_view refusal;  // empty: read
  };
  // The refused cases cover a day missing from the calendar, a wrong form in TO, the undated day,
  // and two good days in the wrong order.
  constexpr Case kCases[] = {
      {"03-01-94", "03-31-94", ""},
      {"03-01-94", "03-01-94", ""},
      {"02-30-94", "03-31-94", "02-30-94 is no day MM-DD-YY"},
      {"03-01-94", "3/31/94", "3/31/94 is no day MM-DD-YY"},
      {"00-00-00", "03-31-94", "00-00-00 is no day MM-DD-YY"},
      {"03-31-94", "03-01-94", "the first day is after the last"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.from) + " " + std::string(c.to));
    std::string refusal;
    std::optional<PeriodRequest> request = ReadPeriodDays(c.from, c.to, &refusal);
    if (c.refusal.empty()) {
      ASSERT_TRUE(request.has_value()) << refusal;
      // Comparing both ends shows that FROM and TO were not swapped on the way.
      EXPECT_EQ(request->first, *DayFromText(c.from));
      EXPECT_EQ(request->last, *DayFromText(c.to));
    } else {
      EXPECT_FALSE(request.has_value());
      // The prefix repeats both words as typed, even when only one of them is at fault.
      EXPECT_EQ(refusal, "--period " + std::string(c.from) + " " + std::string(c.to) + ": " +
                             std::string(c.refusal));
    }
  }
}

TEST(Period, ShortcutsAreTheMonthsOfTheClock) {
  // The one To stamp lies in April, so the same ledger serves a this-month that takes its last
  // text from it and one in May that cannot.
  const std::vector<LedgerBlock> ledger = {Block(0, 9404140158, 199404140415)};
  struct Case {
    PeriodKind kind;
    CallDay today;
    std::string_view first, last;
  };
  // The last-month cases take in a leap February and the step back over a century: 105 is
  // 01-05-00, whose last month is December of 99.
  constexpr Case kCases[] = {
      {PeriodKind::kLastMonth, 940414, "03-01-94 (00:00)", "03-31-94 (23:59)"},
      {PeriodKind::kLastMonth, 960310, "02-01-96 (00:00)", "02-29-96 (23:59)"},
      {PeriodKind::kLastMonth, 105, "12-01-99 (00:00)", "12-31-99 (23:59)"},
      // This month ends where the ledger does, at the last call it holds.
      {PeriodKind::kThisMonth, 940414, "04-01-94 (00:00)", "04-14-94 (01:58)"},
      {PeriodKind::kThisMonth, 940501, "05-01-94 (00:00)", "05-31-94 (23:59)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.today);
    const Period period = ResolvePeriod({.kind = c.kind}, c.today, ledger);
    EXPECT_EQ(period.first_text.view(), c.first);
    EXPECT_EQ(period.last_text.view(), c.last);
    // The flag follows the kind of period alone, so it is set for May too, where the ledger holds
    // no stamp of the month.
    EXPECT_EQ(period.to_ledger_end, c.kind == PeriodKind::kThisMonth);
  }
  const Period days = Days(940302, 940303);
  EXPECT_EQ(days.first_text.view(), "03-02-94 (00:00)");
  EXPECT_EQ(days.last_text.view(), "03-03-94 (23:59)");
}

TEST(Period, TheDaysOfThePeriodAreSummedFromEveryBlock) {
  // The first block ends on 03-02 at 23:00, so that day is split over both blocks. For 03-02 to
  // 03-03, level 10 gets 1 + 2 calls and 5 + 7 minutes; the calls of 03-01 and the undated ones
  // stay out.
  const std::vector<LedgerBlock> ledger = {
      Block(0, 9403022300, 199403030415,
            {Day(940301, {{0, 1, 2}, {10, 3, 40}}, 1), Day(940302, {{10, 1, 5}})}),
      Block(9403022300, 9403032300, 199403040415,
            {Day(940302, {{10, 2, 7}, {20, 1, -1}}, 2), Day(940303, {{255, 4, 9}}),
             Day(kUndatedDay, {{10, 9, 9}})}),
  };
  const LevelTables sums = SumPeriod(ledger, Days(940302, 940303));
  EXPECT_EQ(sums.level_calls[0], 0);
  EXPECT_EQ(sums.level_calls[10], 3);
  EXPECT_EQ(sums.level_minutes[10], 12);
  EXPECT_EQ(sums.level_calls[20], 1);
  EXPECT_EQ(sums.level_minutes[20], -1);
  EXPECT_EQ(sums.level_calls[255], 4);
  EXPECT_EQ(sums.new_user_aborts, 2);
  // The wider period adds the 3 calls of 03-01, which makes 6 at level 10. The 9 undated calls are
  // still left out, though their block lies wholly within the year.
  const LevelTables all = SumPeriod(ledger, Days(940101, 941231));
  EXPECT_EQ(all.level_calls[10], 6);
  EXPECT_EQ(all.new_user_aborts, 3);

  // The block stamps 0, 1 and 2 are no real times, which does no harm because the sums look only
  // at the dates of the days. One call on top of 2147483647 leaves the 32 bits.
  const std::vector<LedgerBlock> many_calls = {
      Block(0, 1, 1, {Day(940301, {{10, 2147483647, 0}})}),
      Block(1, 2, 2, {Day(940301, {{10, 1, 0}})}),
  };
  test::ExpectError(6, [&] { SumPeriod(many_calls, Days(940301, 940301)); });
  const std::vector<LedgerBlock> many_aborts = {
      Block(0, 1, 1, {Day(940301, {}, 32767)}),
      Block(1, 2, 2, {Day(940302, {}, 1)}),
  };
  // The first day alone reaches the 16-bit limit exactly and must pass; the single abort of the
  // next day takes the sum to 32768.
  EXPECT_EQ(SumPeriod(many_aborts, Days(940301, 940301)).new_user_aborts, 32767);
  test::ExpectError(6, [&] { SumPeriod(many_aborts, Days(940301, 940302)); });
}

TEST(Period, WhatTheLedgerLacksOfAPeriodIsFound) {
  // Begun with the history on 03-01, a run each night, the last on 04-01.
  const std::vector<LedgerBlock> whole = {
      Block(0, 9403012300, 199403020415),
      Block(9403012300, 9403312300, 199404010415),
  };
  // Begun beside a history that held calls up to 03-10 (21:00); a gap from
  // 03-20 to 03-22 where an earlier version ran; the last run on 03-31.
  const std::vector<LedgerBlock> later = {
      Block(9403102100, 9403202200, 199403210415),
      Block(9403222300, 9403310300, 199403310415, {Day(kUndatedDay, {{10, 2, 1}})}),
  };
  // Writes each gap's kind as its digit, from 0 for kNoLedger to 4 for kUndated, so that one
  // string checks which gaps were found and in what order.
  auto Kinds = [](const std::vector<PeriodGap>& gaps) {
    std::string kinds;
    for (const PeriodGap& gap : gaps) kinds += std::to_string(gap.kind);
    return kinds;
  };
  struct Case {
    const std::vector<LedgerBlock>* ledger;
    CallDay first, last;
    std::string_view kinds;  // PeriodGap::Kind of each gap
  };
  const std::vector<LedgerBlock> none;
  // A ledger whose first From stamp is 0 lacks nothing before its first run, so even January is
  // covered. In `later`, 03-10 is only held after 21:00, which gives kind 1, while a period from
  // 03-11 begins clear of it.
  const Case kCases[] = {
      {&whole, 940101, 940331, ""},     {&whole, 940301, 940301, ""},
      {&whole, 940401, 940401, "2"},  // the run on 04-01 at 04:15 came before its end
      {&none, 940301, 940331, "0"},     {&later, 940311, 940319, ""},
      {&later, 940310, 940319, "1"},    {&later, 940320, 940320, "3"},
      {&later, 940323, 940330, "4"},  // the undated calls of the block
      {&later, 940301, 940331, "1234"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.first) + " " + std::to_string(c.last));
    EXPECT_EQ(Kinds(FindPeriodGaps(*c.ledger, Days(c.first, c.last))), c.kinds);
  }
  const std::vector<PeriodGap> gaps = FindPeriodGaps(later, Days(940301, 940331));
  // The indexes below rely on this count and on the order of the kinds.
  ASSERT_EQ(gaps.size(), 4u);
  EXPECT_EQ(gaps[0].stamp, 9403102100);
  EXPECT_EQ(gaps[1].stamp, 9403310300);
  EXPECT_EQ(gaps[1].run_stamp, 199403310415);
  EXPECT_EQ(gaps[2].stamp, 9403202200);
  EXPECT_EQ(gaps[2].to_stamp, 9403222300);
  EXPECT_EQ(gaps[3].count, 2);
  // This month so far ends with the ledger.
  const Period this_month = ResolvePeriod({.kind = PeriodKind::kThisMonth}, 940415, whole);
  // The last To stamp is on 03-31, far from the end of April, yet no kEndsEarlier is reported,
  // because a period that ends with the ledger skips that check.
  EXPECT_EQ(Kinds(FindPeriodGaps(whole, this_month)), "");
}

}  // namespace
}  // namespace tierlog
