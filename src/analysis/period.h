// A period of days, and what the ledger holds of it: its calls and minutes
// summed into the level tables that the report takes, and what of the period
// the ledger lacks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/call_day.h"
#include "analysis/ledger.h"
#include "analysis/scan_state.h"
#include "common/fixed_text.h"

namespace tierlog {

// The words of a period as it is asked for.
enum class PeriodKind {
  kDays,       // FROM TO: two days MM-DD-YY, both included
  kThisMonth,  // "this-month": from the 1st of the clock's month to the ledger's last run
  kLastMonth,  // "last-month": the whole month before the clock's
};

struct PeriodRequest {
  PeriodKind kind = PeriodKind::kDays;
  CallDay first = kUndatedDay;  // kDays only
  CallDay last = kUndatedDay;
  bool operator==(const PeriodRequest&) const = default;
};

// The shortcut that `word` names, in any case: kThisMonth for "this-month",
// kLastMonth for "last-month"; nullopt for any other word.
std::optional<PeriodKind> PeriodShortcut(std::string_view word);

// The period of FROM and TO as typed: two existing days MM-DD-YY, FROM not
// after TO. nullopt and, in *refusal, what is wrong, such as "--period
// 02-30-94 03-01-94: 02-30-94 is no day MM-DD-YY".
std::optional<PeriodRequest> ReadPeriodDays(std::string_view from, std::string_view to,
                                            std::string* refusal);

// A period made definite: its days and the texts that the report's header
// names it by.
struct Period {
  CallDay first_day = kUndatedDay;
  CallDay last_day = kUndatedDay;
  StampText first_text;        // "MM-DD-YY (00:00)" of the first day
  StampText last_text;         // "MM-DD-YY (23:59)" of the last, or the ledger's last stamp
  bool to_ledger_end = false;  // it ends where the ledger does (this-month)
};

// The period of `request` on the clock's day `today`, over the ledger's
// blocks (this-month ends with the last of them: its text is that of the
// last block's To stamp where that is a stamp of the month).
Period ResolvePeriod(const PeriodRequest& request, CallDay today,
                     const std::vector<LedgerBlock>& blocks);

// The calls, minutes and new users' aborted log-ins of the period's days in
// `blocks`. Raises Error(6) where a sum leaves its range (the 16 bits of the
// aborted log-ins, the 32 of the others), as the history's would.
LevelTables SumPeriod(const std::vector<LedgerBlock>& blocks, const Period& period);

// One thing the ledger lacks of a period.
struct PeriodGap {
  enum Kind {
    kNoLedger,     // no block at all
    kBeginsLater,  // the ledger began after the period did: stamp = its first From stamp
    kEndsEarlier,  // its last run came before the period's end: stamp = the last To stamp,
                   // run_stamp = that run's time
    kBetweenRuns,  // runs that did not append to it moved the history from stamp to to_stamp
    kUndated,      // count calls of dated lines without a date, which no period holds
  } kind = kNoLedger;
  double stamp = 0;
  double to_stamp = 0;
  double run_stamp = 0;
  int64_t count = 0;
};

// What of `period` the ledger's `blocks` (those the history holds) lack, in
// the order of the kinds; empty when they cover it in full. The ledger
// holds the calls of each block's stamps after its From stamp up to its To
// stamp; it covers a period in full when its first From stamp is before the
// period's first minute (or 0: the history was begun with it), no two
// blocks leave stamps of the period between them, its last run or the last
// call it holds came after the period's last minute (unless the period ends
// with the ledger), and no block within the period holds undated calls.
std::vector<PeriodGap> FindPeriodGaps(const std::vector<LedgerBlock>& blocks, const Period& period);

}  // namespace tierlog
