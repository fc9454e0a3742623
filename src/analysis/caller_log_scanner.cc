// The caller-log scanner of a whole log: the blocks of lines, the skip of
// what the history holds, and the run's counts with their range checks. The
// steps of one line (its kinds and the per-call state) are in scan_steps.h.
#include "analysis/caller_log_scanner.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "analysis/day_tally.h"
#include "analysis/line_ends.h"
#include "analysis/scan_steps.h"
#include "common/error.h"
#include "common/line_reader.h"
#include "common/numeric_value.h"
#include "common/rounding.h"

namespace tierlog {
namespace {

// A whole number from a value that is one in most lines, with the common
// rounding for the rest.
int32_t ToInt32(double value) {
  if (value >= -2147483648.0 && value <= 2147483647.0) {
    const auto whole = static_cast<int32_t>(value);
    if (static_cast<double>(whole) == value) return whole;
  }
  return RoundToInt32(value);
}

[[noreturn]] __attribute__((noinline, cold)) void RaiseOverflow() { Raise(ErrorCode::kOverflow); }

// a + b, or Error(6) when that leaves the range of a count.
__attribute__((always_inline)) inline int32_t Add(int32_t a, int32_t b) {
  int32_t sum;
  if (__builtin_add_overflow(a, b, &sum)) RaiseOverflow();
  return sum;
}

// `slot` with the minutes `text` added in double precision and rounded.
__attribute__((noinline)) int32_t AddMinutesText(int32_t slot, std::string_view text) {
  const double value = NumericValue(text);
  if (!(std::abs(value) <= FLT_MAX)) RaiseOverflow();
  const auto minutes = static_cast<double>(static_cast<float>(value));
  return ToInt32(static_cast<double>(slot) + minutes);
}

// What the steps count, added to the run's tables; a count that would leave
// its range raises Error(6). A counted dated line sets the progress form.
struct RunCounts {
  LevelTables* tables;
  ProgressForm* form;
  int64_t* minutes_lines;
  ScanState* scan;  // its days

  __attribute__((always_inline)) void DatedLine() { *form = ProgressForm::kCounting; }
  __attribute__((always_inline)) void DayEnds(CallDay day) {
    if (scan->days != nullptr) CreditDay(day, *tables, scan);
  }
  __attribute__((always_inline)) void AbortedLogin() {
    tables->level_calls[0] = Add(tables->level_calls[0], 1);
  }
  __attribute__((always_inline)) void NewUserAbort() {
    if (tables->new_user_aborts == INT16_MAX) RaiseOverflow();
    ++tables->new_user_aborts;
  }
  __attribute__((always_inline)) void Call(int16_t level) {
    int32_t& calls = tables->level_calls[static_cast<size_t>(level)];
    calls = Add(calls, 1);
  }
  // Whole minutes in the common form are added as they are.
  __attribute__((always_inline)) void Minutes(int16_t level, std::string_view line) {
    ++*minutes_lines;
    int32_t& slot = tables->level_minutes[static_cast<size_t>(level)];
    const std::string_view text = line.substr(kMinutesPosition - 1);
    const int32_t whole = CommonWholeNumber(text);
    slot = whole >= 0 ? Add(slot, whole) : AddMinutesText(slot, text);
  }
};

// What the lines change besides the tables. A block's lines work on a copy
// held in locals, which the compiler keeps in registers, and the copy is
// stored back once the block's lines are done.
struct LineState {
  double first_stamp;
  double last_stamp;
  double log_max;   // the largest stamp of this log's dated lines so far
  int64_t handled;  // lines of this log whose steps are all done
  int64_t dated_lines;
  int64_t minutes_lines;
  CallState call;
  bool skipping;  // lines are passed over: the history holds them
  ProgressForm form;
};

// What the dated lines change for the notes of their stamps, beside
// LineState: kept in memory, as the lines that are not dated never touch it.
struct NewestState {
  // The line of log_max set last_stamp too, and scan->last_text is its
  // text; else the log's notes hold it.
  bool is_last = false;
  double ahead_above = 0;  // a new log_max above it is tested against the clock
};

// What the lines of a log read and never change while it is read.
struct LogRules {
  LineRules lines;
  double hist_last_stamp;
  ScanState* scan;  // for FirstText and LastText
  LevelTables* tables;
  const ClockBound* clock;
  LogFacts* notes;  // of the lines read, the newest stamp's text among them
  NewestState* newest;
};

// What a dated line's stamp is to the notes of the stamps.
enum class StampNote : uint8_t {
  kNone,
  kNewest,  // a new largest stamp of the log, above ahead_above
  kBelow,   // below the largest stamp above it
};

// For a dated line: its stamp, the run's first and last call, and this
// log's largest stamp with its text. Returns the stamp, and in *note what it
// is to the notes.
__attribute__((always_inline)) inline double TakeStamp(const LogRules& r, PaddedView line,
                                                       LineState& s, StampNote* note) {
  const double stamp = CallStamp(line);
  ++s.dated_lines;
  if (stamp < s.first_stamp) {
    TakeStampText(line, &r.scan->first_text);
    s.first_stamp = stamp;
  }
  // The log's largest stamp is never above the run's, so a line that sets
  // the run's sets the log's too, with the same text.
  if (stamp > s.last_stamp) {
    TakeStampText(line, &r.scan->last_text);
    s.last_stamp = stamp;
    r.newest->is_last = true;
  } else if (stamp > s.log_max) {
    TakeStampText(line, &r.notes->newest_text);
    r.newest->is_last = false;
  } else {
    *note = stamp < s.log_max ? StampNote::kBelow : StampNote::kNone;
    return stamp;
  }
  *note = stamp > r.newest->ahead_above ? StampNote::kNewest : StampNote::kNone;
  s.log_max = stamp;
  return stamp;
}

// The notes of a dated line's stamp that TakeStamp() sends to them, the line
// numbered `number` and `log_max` the largest stamp of the log's lines above
// it: those of a line that `counts` (the lines passed over are ones an
// earlier run counted, and told of). Out of the loops' way, with few values
// to hand it.
__attribute__((noinline, cold)) void Note(const LogRules& r, PaddedView line, double stamp,
                                          StampNote note, bool counts, int64_t number,
                                          double log_max) {
  NewestState& newest = *r.newest;
  if (note == StampNote::kNewest) {
    newest.ahead_above = NoteNewNewest(stamp, line, number, counts, *r.clock, r.notes, true);
  } else {
    newest.ahead_above = NoteBelowNewest(stamp, line, number, log_max,
                                         newest.is_last ? r.scan->last_text : r.notes->newest_text,
                                         counts, *r.clock, r.notes, newest.ahead_above, true);
  }
}

// The steps of a line that is counted.
__attribute__((always_inline)) inline void Count(const LogRules& r, PaddedView line, bool dated,
                                                 LineState& s) {
  RunCounts counts{r.tables, &s.form, &s.minutes_lines, r.scan};
  CountLine(r.lines, line, dated, s.call, counts);
}

// The steps of a line while the history's skip is tested: passed over or
// counted. Where `kFirst`, the lines are those up to the log's first dated
// line, which the log's facts note.
template <bool kFirst>
__attribute__((always_inline)) inline void PassOverOrCount(const LogRules& r, PaddedView line,
                                                           LineState& s) {
  const bool dated = IsDated(line);
  if (dated) {
    StampNote note;
    const double stamp = TakeStamp(r, line, s, &note);
    s.skipping = PassedOverForHistory(r.hist_last_stamp, s.log_max, s.last_stamp);
    if (note != StampNote::kNone) [[unlikely]] {
      Note(r, line, stamp, note, !s.skipping, s.handled + 1, s.log_max);
    }
    // (A stamp that is no number leaves log_max below any, and the loop on.)
    if (kFirst && r.notes->first_dated.line == 0) {
      NoteLine(line, s.handled + 1, stamp, &r.notes->first_dated);
    }
  }
  if (s.skipping) {
    s.form = ProgressForm::kPassing;
  } else {
    Count(r, line, dated, s);
  }
  ++s.handled;
}

class Scanner {
 public:
  Scanner(std::string_view minutes_marker, double hist_last_stamp, ScanState* scan,
          LevelTables* tables, const ByteKernels& kernels, const LogPosition& position,
          const ClockBound* clock, const LogFacts* so_far, LogFacts* notes)
      : newest_{false, FirstAheadTest(so_far, *clock, position.dated, scan->log_stamp)},
        rules_{{LinePrefix(minutes_marker), DatedWordSearchFor(kernels.set)},
               hist_last_stamp,
               scan,
               tables,
               clock,
               notes,
               &newest_},
        state_{scan->first_stamp,
               scan->last_stamp,
               position.dated ? scan->log_stamp : kBelowAnyStamp,
               position.lines,
               scan->dated_lines,
               scan->minutes_lines,
               scan->call,
               PassedOverForHistory(hist_last_stamp, scan->log_stamp, scan->last_stamp),
               position.form} {}

  // The steps for every line of the block, on copies of the rules, the
  // state and the block in locals; the state is stored back once.
  __attribute__((always_inline)) void Block(LineBlock& block) {
    const LogRules rules = rules_;
    LineState s = state_;
    LineBlock lines = block;
    try {
      PaddedView line;
      // Lines are passed over while the history holds the calls of the log
      // so far. Before the log's first dated line the previous
      // log's verdict holds; after it the log's largest stamp only grows, so
      // that once a line of it is counted every later line is, and the last
      // loop below leaves the test out. The first loop ends at the log's
      // first dated line (every stamp is above kBelowAnyStamp).
      bool more = true;
      while (s.log_max == kBelowAnyStamp && (more = lines.Next(&line))) {
        PassOverOrCount<true>(rules, line, s);
      }
      while (more && s.skipping && (more = lines.Next(&line))) {
        PassOverOrCount<false>(rules, line, s);
      }
      while (more && lines.Next(&line)) {
        const bool dated = IsDated(line);
        if (dated) {
          StampNote note;
          const double stamp = TakeStamp(rules, line, s, &note);
          if (note != StampNote::kNone) [[unlikely]] {
            Note(rules, line, stamp, note, true, s.handled + 1, s.log_max);
          }
        }
        Count(rules, line, dated, s);
        ++s.handled;
      }
    } catch (...) {
      Store(s);
      throw;
    }
    Store(s);
    block = lines;  // all of its lines taken
  }

  // Leaves the largest stamp of this log in the scan state, when the log had
  // a dated line; else the previous log's stays. Tells `position` where the
  // scan stands.
  void Finish(LogPosition* position) const {
    const bool dated = state_.log_max != kBelowAnyStamp;
    if (dated) rules_.scan->log_stamp = state_.log_max;
    rules_.notes->newest = state_.log_max;
    if (newest_.is_last) rules_.notes->newest_text = rules_.scan->last_text;
    *position = {state_.handled, dated, state_.form};
  }

  ProgressForm form() const { return state_.form; }
  int64_t handled() const { return state_.handled; }

 private:
  void Store(const LineState& s) {
    state_ = s;
    ScanState* scan = rules_.scan;
    scan->first_stamp = s.first_stamp;
    scan->last_stamp = s.last_stamp;
    scan->dated_lines = s.dated_lines;
    scan->minutes_lines = s.minutes_lines;
    scan->call = s.call;
  }

  NewestState newest_;  // before rules_, which points to it
  const LogRules rules_;
  LineState state_;  // as the last block left it
};

void Report(ProgressObserver* progress, ProgressForm form, const ScanState& scan) {
  if (progress != nullptr && form != ProgressForm::kNone) {
    progress->ShowProgress(form, scan.first_text, scan.last_text);
  }
}

// Shows the progress row each time more of the log is to be read, that is,
// whenever the scan may have to wait for the log: a log that arrives slowly
// still moves the row, and the lines themselves pay nothing for it.
class ReportingSource : public ByteSource {
 public:
  ReportingSource(ByteSource* log, const Scanner* scanner, const ScanState* scan,
                  ProgressObserver* progress)
      : log_(log), scanner_(scanner), scan_(scan), progress_(progress) {}

  size_t Read(char* buffer, size_t size) override {
    Report(progress_, scanner_->form(), *scan_);
    return log_->Read(buffer, size);
  }

 private:
  ByteSource* log_;
  const Scanner* scanner_;
  const ScanState* scan_;
  ProgressObserver* progress_;
};

}  // namespace

void ShowProgressRow(ProgressObserver* progress, const LogPosition& position,
                     const ScanState& scan) {
  Report(progress, position.form, scan);
}

void ScanCallerLog(ByteSource* log, std::string_view minutes_marker, double hist_last_stamp,
                   ScanState* scan, LevelTables* tables, ProgressObserver* progress,
                   const ByteKernels& kernels, LogFacts* facts, const ClockBound* clock) {
  LogPosition position;
  ScanRestOfLog(log, &position, minutes_marker, hist_last_stamp, scan, tables, progress, kernels,
                kScanReadSize, facts, clock);
}

void ScanRestOfLog(ByteSource* rest, LogPosition* position, std::string_view minutes_marker,
                   double hist_last_stamp, ScanState* scan, LevelTables* tables,
                   ProgressObserver* progress, const ByteKernels& kernels, size_t read_size,
                   LogFacts* facts, const ClockBound* clock) {
  static const ClockBound kNoClock;
  // The stamps of the lines are judged against the log's newest before
  // them, so the note of these lines starts from that one.
  LogFacts notes;
  if (facts != nullptr && position->dated) notes.newest_text = facts->newest_text;
  Scanner scanner(minutes_marker, hist_last_stamp, scan, tables, kernels, *position,
                  clock != nullptr ? clock : &kNoClock, facts, &notes);
  LineEndWatch watch(rest);
  ReportingSource source(facts != nullptr ? &watch : rest, &scanner, scan, progress);
  LineReader reader(&source, read_size, kernels);
  try {
    reader.ForEachBlock([&scanner](LineBlock& block) { scanner.Block(block); });
  } catch (...) {
    // Whether a line's steps or the read of the next line failed, it is the
    // line after the last one handled. The row is left as that line left it.
    scan->error_line = scanner.handled() + 1;
    scanner.Finish(position);
    Report(progress, scanner.form(), *scan);
    throw;
  }
  scanner.Finish(position);
  position->ended = reader.ended_at_ctrl_z();
  if (facts != nullptr) {
    notes.line_ends = watch.ends();
    notes.end_mark = reader.ctrl_z_offset();
    notes.bytes = notes.end_mark >= 0 ? notes.end_mark : reader.bytes_read();
    facts->Then(notes);
  }
  Report(progress, scanner.form(), *scan);
}

}  // namespace tierlog
