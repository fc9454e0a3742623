// The chunks of a caller log: where they are cut, the scan of one chunk on
// 64-bit counts, and the merge of the chunks in their order.
#include "analysis/log_chunks.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "analysis/caller_log_scanner.h"
#include "analysis/line_ends.h"
#include "analysis/log_range.h"
#include "analysis/scan_steps.h"
#include "common/byte_stream.h"
#include "common/error.h"
#include "common/line_reader.h"

namespace tierlog {
namespace {

// The read buffer of a chunk's scan, and the first part of a window read to
// find a cut.
constexpr size_t kChunkBufferSize = 64 * 1024;
// How far it grows for a long line: a longer line declines, so that each
// thread's memory stays small.
constexpr size_t kChunkBufferLimit = 256 * 1024;
constexpr int64_t kFirstLook = 4 * 1024;

// Whether `x` may stand before a CR that then ends its line, whatever came
// before (FirstLineStart).
bool EndsItsLine(char x) { return x != '\r' && x != '\n' && x != '\0'; }

// Whether the bytes at `p` are "X CR LF" with such an X.
bool IsCrLfEnd(const char* p) { return EndsItsLine(p[0]) && p[1] == '\r' && p[2] == '\n'; }

// Whether they are "X CR Y" with such an X and a Y after which no LF can
// join the CR.
bool IsBareCrEnd(const char* p) {
  return EndsItsLine(p[0]) && p[1] == '\r' && p[2] != '\n' && p[2] != '\0';
}

// Up to `size` bytes of `log` from `offset`, fewer at its end.
std::string ReadWindow(InputFile* log, int64_t offset, int64_t size) {
  std::string bytes(static_cast<size_t>(size), '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    const size_t got =
        log->ReadAt(offset + static_cast<int64_t>(done), bytes.data() + done, bytes.size() - done);
    if (got == 0) break;
    done += got;
  }
  bytes.resize(done);
  return bytes;
}

// The first line start among the `window` bytes from `offset`, or -1; looks
// at the first few KiB alone first, where a cut almost always is.
int64_t CutAfter(InputFile* log, int64_t offset, int64_t window) {
  for (int64_t look : {std::min(kFirstLook, window), window}) {
    const size_t start = FirstLineStart(ReadWindow(log, offset, look));
    if (start != std::string_view::npos) return offset + static_cast<int64_t>(start);
    if (look == window) break;
  }
  return -1;
}

// The last line start among the `window` bytes before `end`, or -1.
int64_t CutBefore(InputFile* log, int64_t end, int64_t window) {
  for (int64_t look : {std::min(kFirstLook, window), window}) {
    const size_t start = LastLineStart(ReadWindow(log, end - look, look));
    if (start != std::string_view::npos) return end - look + static_cast<int64_t>(start);
    if (look == window) break;
  }
  return -1;
}

// A chunk declines: its lines are read in order instead.
struct Declined {
  ChunkedScan outcome;
};

// What the steps count in a chunk. Only whole minutes in the common form add
// up the same whatever came before; any other form declines.
template <typename Count>
bool FitsIn(int64_t value) {
  return value >= std::numeric_limits<Count>::min() && value <= std::numeric_limits<Count>::max();
}

// The counts of a chunk per day, where the rules keep them: `days` takes
// each day's as it ends, what the counts gained since `start`.
struct ChunkDays {
  DayCredits* days;  // null: none kept
  ChunkCounts start;

  void Credit(CallDay day, const ChunkCounts& counts) {
    if (days == nullptr) return;
    CatchUp(&start, counts, [&](int16_t level, int64_t calls, int64_t minutes) {
      if (!FitsIn<int32_t>(calls) || !FitsIn<int32_t>(minutes)) {
        throw Declined{ChunkedScan::kOutOfRange};
      }
      days->counts.push_back(DayCredits::Count::Of(day, level, static_cast<int32_t>(calls),
                                                   static_cast<int32_t>(minutes)));
    });
    if (counts.new_user_aborts != start.new_user_aborts) {
      days->aborts.emplace_back(day, counts.new_user_aborts - start.new_user_aborts);
      start.new_user_aborts = counts.new_user_aborts;
    }
  }
};

struct ChunkCounter {
  ChunkCounts* counts;
  ChunkDays* days;

  __attribute__((always_inline)) void DatedLine() {}
  __attribute__((always_inline)) void DayEnds(CallDay day) { days->Credit(day, *counts); }
  __attribute__((always_inline)) void AbortedLogin() { ++counts->level_calls[0]; }
  __attribute__((always_inline)) void NewUserAbort() { ++counts->new_user_aborts; }
  __attribute__((always_inline)) void Call(int16_t level) {
    ++counts->level_calls[static_cast<size_t>(level)];
  }
  __attribute__((always_inline)) void Minutes(int16_t level, std::string_view line) {
    const int32_t whole = CommonWholeNumber(line.substr(kMinutesPosition - 1));
    if (whole < 0) throw Declined{ChunkedScan::kMinutesForm};
    ++counts->minutes_lines;
    counts->level_minutes[static_cast<size_t>(level)] += whole;
  }
};

// The lines of one chunk: those before its first dated line kept, the rest
// counted with the call's flags cleared at it.
class ChunkScanner {
 public:
  ChunkScanner(const ChunkRules& rules, ChunkResult* result)
      : lines_{LinePrefix(rules.minutes_marker), DatedWordSearchFor(rules.kernels->set)},
        hist_last_stamp_(rules.hist_last_stamp),
        prefix_limit_(rules.prefix_limit),
        clock_(rules.clock),
        ahead_above_(clock_.NextTest(kBelowAnyStamp)),
        result_(result),
        days_{rules.keep_days ? &result->days : nullptr, ChunkCounts()} {}

  // The last day's counts, once every line is counted; the credits take no
  // more room than they need while they wait to be merged.
  void Finish() {
    if (result_->dated) days_.Credit(result_->end_call.day, result_->counts);
    result_->days.counts.shrink_to_fit();
    result_->days_before_resume.counts.shrink_to_fit();
  }

  void Block(LineBlock& block) {
    LineBlock lines = block;
    PaddedView line;
    bool first_dated = false;  // `line` is the chunk's first dated line
    if (!result_->dated) {
      while (lines.Next(&line)) {
        if (IsDated(line)) {
          result_->dated = first_dated = true;
          StampedLine& first = result_->facts.first_dated;
          first.line = result_->lines + 1;
          first.stamp = CallStamp(line);
          TakeStampText(line, &first.text);
          break;
        }
        KeepPrefixLine(line);
      }
    }
    if (result_->dated) {
      // The body's lines on a copy of the state in locals, stored back once.
      ChunkResult& r = *result_;
      State s{r.min_stamp,   r.max_stamp, ahead_above_, r.lines,
              r.dated_lines, r.end_call,  r.resumes};
      if (first_dated) Step(line, s);
      while (lines.Next(&line)) Step(line, s);
      ahead_above_ = s.ahead_above;
      r.min_stamp = s.min_stamp;
      r.max_stamp = s.max_stamp;
      r.lines = s.lines;
      r.dated_lines = s.dated_lines;
      r.end_call = s.call;
      r.resumes = s.resumes;
    }
    block = lines;
  }

 private:
  struct State {
    double min_stamp;
    double max_stamp;
    double ahead_above;  // a new max_stamp above it is tested against the clock
    int64_t lines;
    int64_t dated_lines;
    CallState call;
    bool resumes;
  };

  void KeepPrefixLine(PaddedView line) {
    std::string& prefix = result_->prefix;
    if (prefix.size() + line.size() + 2 > prefix_limit_) throw Declined{ChunkedScan::kLongPrefix};
    prefix.append(line.data(), line.size());
    if (line.size() == 0 || line.data()[line.size() - 1] != '\n') prefix += "\r\n";
    ++result_->prefix_lines;
    ++result_->lines;
  }

  __attribute__((always_inline)) void Step(PaddedView line, State& s) {
    const bool dated = IsDated(line);
    if (dated) {
      const double stamp = CallStamp(line);
      if (!s.resumes && stamp > hist_last_stamp_) Resume(s);
      if (stamp < s.min_stamp) {
        TakeStampText(line, &result_->min_text);
        s.min_stamp = stamp;
      }
      if (stamp > s.max_stamp) {
        if (stamp > s.ahead_above) [[unlikely]] {
          s.ahead_above =
              Note(line, stamp, true, s.lines + 1, s.max_stamp, s.ahead_above, s.resumes);
        }
        TakeStampText(line, &result_->max_text);
        s.max_stamp = stamp;
      } else if (stamp < s.max_stamp) [[unlikely]] {
        s.ahead_above =
            Note(line, stamp, false, s.lines + 1, s.max_stamp, s.ahead_above, s.resumes);
      }
      ++s.dated_lines;
    }
    ChunkCounter counter{&result_->counts, &days_};
    CountLine(lines_, line, dated, s.call, counter);
    ++s.lines;
  }

  // The counts as they stand before the line that ends the history's skip,
  // with the pending flags its steps settle.
  __attribute__((noinline, cold)) void Resume(State& s) {
    s.resumes = true;
    ChunkCounts& before = result_->before_resume;
    before = result_->counts;
    if (s.call.new_user_pending) ++before.new_user_aborts;
    if (s.call.login_pending) ++before.level_calls[0];
    // The days' counts before it apart from those after.
    days_.Credit(s.call.day, before);
    std::swap(result_->days_before_resume, result_->days);
  }

  // The notes of the stamp of the line numbered `number`: a new largest
  // stamp of the chunk, or one below `max_stamp`. Those of the lines from
  // the one that ends the history's skip on (`resumed`) go apart: the merge
  // takes those alone when the skip is on at the chunk. Out of the loop's
  // way, with few values to hand it.
  __attribute__((noinline, cold)) double Note(PaddedView line, double stamp, bool newest,
                                              int64_t number, double max_stamp, double ahead_above,
                                              bool resumed) {
    LogFacts* notes = resumed ? &result_->resumed_notes : &result_->facts;
    if (newest) return NoteNewNewest(stamp, line, number, true, clock_, notes, resumed);
    return NoteBelowNewest(stamp, line, number, max_stamp, result_->max_text, true, clock_, notes,
                           ahead_above, resumed);
  }

  const LineRules lines_;
  const double hist_last_stamp_;
  const size_t prefix_limit_;
  const ClockBound clock_;
  double ahead_above_;  // State::ahead_above between blocks
  ChunkResult* result_;
  ChunkDays days_;
};

// Adds `added` less `less` to the run's tables; or returns false, with the
// tables as they were, when a count would leave its range.
bool AddCounts(const ChunkCounts& added, const ChunkCounts& less, LevelTables* tables) {
  std::array<int64_t, kLevelCount> calls;
  std::array<int64_t, kLevelCount> minutes;
  for (size_t level = 0; level < kLevelCount; ++level) {
    calls[level] = tables->level_calls[level] + added.level_calls[level] - less.level_calls[level];
    minutes[level] =
        tables->level_minutes[level] + added.level_minutes[level] - less.level_minutes[level];
    if (!FitsIn<int32_t>(calls[level]) || !FitsIn<int32_t>(minutes[level])) return false;
  }
  const int64_t aborts = tables->new_user_aborts + added.new_user_aborts - less.new_user_aborts;
  if (!FitsIn<int16_t>(aborts)) return false;
  for (size_t level = 0; level < kLevelCount; ++level) {
    tables->level_calls[level] = static_cast<int32_t>(calls[level]);
    tables->level_minutes[level] = static_cast<int32_t>(minutes[level]);
  }
  tables->new_user_aborts = static_cast<int16_t>(aborts);
  return true;
}

// What a merge credits the days with: the day of the merged call, which
// ends at the chunk's first call, and the chunk's own days.
struct DayCredit {
  CallState call;      // the merged call, its flags pending
  LevelTables start;   // the tables when its day's counts began
  LevelTables before;  // and before the chunk's counts
  bool skipping;       // the chunk's days before its resume are passed over
};

// Merges the next chunk's result into the state the chunks before it left:
// its lines before the first dated line run through the scanner's steps with
// that state, then its counts are added as the history's skip and the
// pending flags make them count. Returns kScanned with the chunk's facts in
// *facts_out, to follow `so_far`, those of the lines before: the notes of its
// stamps those of the lines that count, numbered in the log. Or returns why
// the chunk cannot be merged, which leaves the state as it was.
ChunkedScan MergeChunk(const ChunkResult& result, const ChunkRules& rules, const LogFacts& so_far,
                       ScanState* scan_out, LevelTables* tables_out, LogPosition* position_out,
                       LogFacts* facts_out) {
  // On copies, stored once the whole chunk is merged.
  ScanState scan = *scan_out;
  LevelTables tables = *tables_out;
  LogPosition position = *position_out;
  LogFacts facts = result.facts;
  if (result.prefix_lines > 0) {
    StringSource prefix(result.prefix);
    try {
      ScanRestOfLog(&prefix, &position, rules.minutes_marker, rules.hist_last_stamp, &scan, &tables,
                    nullptr, *rules.kernels, result.prefix.size());
    } catch (const Error&) {
      return ChunkedScan::kLineFailed;
    }
  }
  std::optional<DayCredit> credit;  // the days' credit, once the merge holds
  if (result.dated) {
    // Whether the history's skip is on at the chunk's first dated line: then
    // its lines count from the one that ends the skip on, if any does.
    const double log_before = position.dated ? scan.log_stamp : kBelowAnyStamp;
    const bool skipping = PassedOverForHistory(rules.hist_last_stamp, log_before, scan.last_stamp);
    // A chunk whose lines count may hold one more than an hour before the
    // newest stamp of the lines above it, which its own notes, taken against
    // its own stamps, cannot place: its lines are read in order instead.
    if ((!skipping || result.resumes) && so_far.set_back.line == 0 &&
        result.min_stamp < log_before && MoreThanAnHourBefore(result.min_stamp, log_before)) {
      return ChunkedScan::kStampOrder;
    }
    // The notes of the stamps of the lines that count: with the skip on,
    // those from the line that ends it on alone.
    const LogFacts& resumed = result.resumed_notes;
    if (skipping) {
      facts.ahead = resumed.ahead;
      facts.TakeSetBack(resumed);
    } else {
      if (facts.ahead.line == 0) facts.ahead = resumed.ahead;
      if (facts.set_back.line == 0) facts.TakeSetBack(resumed);
    }
    for (StampedLine* line : {&facts.first_dated, &facts.ahead, &facts.set_back}) {
      if (line->line != 0) line->line += position_out->lines;
    }
    if (result.min_stamp < scan.first_stamp) {
      scan.first_stamp = result.min_stamp;
      scan.first_text = result.min_text;
    }
    if (result.max_stamp > scan.last_stamp) {
      scan.last_stamp = result.max_stamp;
      scan.last_text = result.max_text;
    }
    scan.log_stamp = std::max(log_before, result.max_stamp);
    position.dated = true;
    position.lines += result.lines - result.prefix_lines;
    scan.dated_lines += result.dated_lines;
    if (skipping && !result.resumes) {
      position.form = ProgressForm::kPassing;
    } else {
      // The counts from where the chunk's lines count, and there the merged
      // call's pending flags settled in place of the chunk's own.
      ChunkCounts less = skipping ? result.before_resume : ChunkCounts();
      if (scan.call.login_pending) --less.level_calls[0];
      if (scan.call.new_user_pending) --less.new_user_aborts;
      const LevelTables before = tables;
      if (!AddCounts(result.counts, less, &tables)) return ChunkedScan::kOutOfRange;
      // The merged call's day ends where the chunk's first call begins,
      // with the merged call's pending flags settled; the chunk's days
      // follow. Credited once nothing can fail.
      if (scan.days != nullptr)
        credit.emplace(DayCredit{scan.call, scan.day_start, before, skipping});
      scan.day_start = tables;
      scan.minutes_lines += result.counts.minutes_lines - less.minutes_lines;
      scan.call = result.end_call;
      position.form = ProgressForm::kCounting;
    }
  }
  if (credit) {
    DayTally& days = *scan_out->days;
    const CallState& call = credit->call;
    days.Credit(call.day, credit->start, credit->before, credit->start.new_user_aborts,
                credit->before.new_user_aborts);
    if (call.login_pending) days.Add(call.day, 0, 1, 0);
    if (call.new_user_pending) days.AddAborts(call.day, 1);
    if (!credit->skipping) days.Add(result.days_before_resume);
    days.Add(result.days);
  }
  *scan_out = scan;
  *tables_out = tables;
  *position_out = position;
  *facts_out = facts;
  return ChunkedScan::kScanned;
}

// The results taken, and Done() called once, however the scan ends.
class TakenUntilDone {
 public:
  explicit TakenUntilDone(ChunkResults* results) : results_(results) {}
  ~TakenUntilDone() { Done(); }
  TakenUntilDone(const TakenUntilDone&) = delete;
  TakenUntilDone& operator=(const TakenUntilDone&) = delete;

  ChunkResult Take(int k) { return results_->Take(k); }
  void Done() {
    if (results_ != nullptr) results_->Done();
    results_ = nullptr;
  }

 private:
  ChunkResults* results_;
};

// A read failed: the log is read again from its start, as the scanner of a
// whole log reads it, so that the failure strikes the line it strikes there.
struct ReadAgain {};

// The scanner of a whole log on the lines that the chunks do not give, and
// where the lines taken so far end: it reads the log at offsets from there.
// The progress row is shown once its lines are all read, or one raises: a row
// shown before could stay where the scan of the whole log shows none (its
// first read fails).
class InOrderScan {
 public:
  InOrderScan(InputFile* log, const ChunkRules& rules, ScanState* scan, LevelTables* tables,
              ProgressObserver* progress, LogFacts* facts)
      : log_(log),
        rules_(rules),
        scan_(scan),
        tables_(tables),
        progress_(progress),
        facts_(facts) {}

  // Of the lines taken so far, which *scan and *tables hold.
  LogPosition& position() { return position_; }
  int64_t end() const { return end_; }
  // Whether the text goes on after end().
  bool reading() const { return !at_log_end_ && !position_.ended; }

  // The lines from end() up to `to`, a line start.
  void ReadUpTo(int64_t to) {
    if (to > end_) Read(to);
  }

  // The lines from end() on, up to the end of the log (none after a Ctrl-Z),
  // and the progress row as they leave it.
  void ReadToTheEnd() {
    if (reading()) Read(LogRange::kToTheEnd);
    ShowRow();
  }

  // The facts of the lines taken so far.
  const LogFacts& facts() const { return *facts_; }

  // The chunk that begins at end() was merged, its facts as the merge
  // counted its lines.
  void Merged(const ChunkResult& result, const LogFacts& facts) {
    end_ = result.end;
    facts_->Then(facts);
    position_.ended = result.ended_at_ctrl_z;
  }

  void ShowRow() const { ShowProgressRow(progress_, position_, *scan_); }

 private:
  void Read(int64_t to) {
    LogRange range(log_, end_, to);
    try {
      ScanRestOfLog(&range, &position_, rules_.minutes_marker, rules_.hist_last_stamp, scan_,
                    tables_, nullptr, *rules_.kernels, kScanReadSize, facts_, &rules_.clock);
    } catch (...) {
      if (range.failed()) throw ReadAgain();
      ShowRow();
      throw;
    }
    end_ = range.position();
    at_log_end_ = range.came_up_short();
  }

  InputFile* log_;
  const ChunkRules& rules_;
  ScanState* scan_;
  LevelTables* tables_;
  ProgressObserver* progress_;
  LogFacts* facts_;
  LogPosition position_;
  int64_t end_ = 0;
  bool at_log_end_ = false;  // the log's bytes ended before a stretch did
};

// ScanInChunks until a read fails.
void MergeInOrder(InputFile* log, const ChunkPlan& plan, const ChunkRules& rules,
                  ChunkResults* results, ScanState* scan, LevelTables* tables,
                  ProgressObserver* progress, LogScan* out) {
  InOrderScan in_order(log, rules, scan, tables, progress, &out->facts);
  TakenUntilDone taken(results);
  for (int k = 0; k < plan.count && in_order.reading(); ++k) {
    const ChunkResult result = taken.Take(k);
    if (result.failure) {
      scan->error_line = in_order.position().lines + 1;
      in_order.ShowRow();
      std::rethrow_exception(result.failure);
    }
    ChunkedScan merged = result.outcome;
    if (merged == ChunkedScan::kScanned) {
      if (result.begin < in_order.end()) throw ReadAgain();  // the log changed under the reads
      // The lines of the chunks before that declined, if any.
      in_order.ReadUpTo(result.begin);
      if (!in_order.reading()) break;
      LogFacts facts;
      merged =
          MergeChunk(result, rules, in_order.facts(), scan, tables, &in_order.position(), &facts);
      if (merged == ChunkedScan::kScanned) in_order.Merged(result, facts);
    }
    if (merged == ChunkedScan::kReadFailed) throw ReadAgain();
    if (merged != ChunkedScan::kScanned && out->chunks == ChunkedScan::kScanned) {
      out->chunks = merged;
    }
  }
  taken.Done();
  in_order.ReadToTheEnd();
}

}  // namespace

size_t FirstLineStart(std::string_view bytes) {
  for (size_t i = 0; i + 3 <= bytes.size(); ++i) {
    if (IsCrLfEnd(bytes.data() + i)) return i + 3;
  }
  for (size_t i = 0; i + 3 <= bytes.size(); ++i) {
    if (IsBareCrEnd(bytes.data() + i)) return i + 2;
  }
  return std::string_view::npos;
}

size_t LastLineStart(std::string_view bytes) {
  for (size_t i = bytes.size(); i >= 3; --i) {
    if (IsCrLfEnd(bytes.data() + i - 3)) return i;
  }
  for (size_t i = bytes.size(); i >= 3; --i) {
    if (IsBareCrEnd(bytes.data() + i - 3)) return i - 1;
  }
  return std::string_view::npos;
}

ChunkPlan ChunkPlan::For(int64_t length, int64_t size, int64_t window, int threads) {
  ChunkPlan plan;
  if (size < 2 || length / size < 2) return plan;
  constexpr int64_t kMostChunks = int64_t{1} << 20;
  size = std::max(size, length / kMostChunks);
  plan.length = length;
  plan.window = std::clamp<int64_t>(window, 1, size / 2);
  // The smallest chunks, where their cuts may move as far as the others'.
  const int64_t smallest = threads < 2 ? size : std::max(size / kSmallest, 2 * plan.window);
  const int64_t shares = std::max(threads, 1);
  int64_t start = 0;
  plan.starts.push_back(start);
  for (;;) {
    const int64_t left = length - start;
    const int64_t chunk = std::clamp(left / shares, smallest, size);
    if (left < chunk + smallest) break;  // the last chunk takes the rest
    start += chunk;
    plan.starts.push_back(start);
  }
  plan.count = static_cast<int>(plan.starts.size());
  return plan;
}

void ScanChunk(InputFile* log, const ChunkPlan& plan, int k, const ChunkRules& rules,
               ChunkResult* result) {
  *result = ChunkResult();
  try {
    result->begin = k == 0 ? 0 : CutAfter(log, plan.Start(k), plan.window);
    result->end = k + 1 < plan.count ? CutAfter(log, plan.Start(k + 1), plan.window)
                                     : CutBefore(log, plan.length, plan.window);
  } catch (const Error&) {
    result->outcome = ChunkedScan::kReadFailed;
    return;
  }
  if (result->begin < 0 || result->end < 0) {
    result->outcome = ChunkedScan::kNoCut;
    return;
  }
  LogRange range(log, result->begin, result->end);
  LineEndWatch watch(&range);
  const int64_t bytes = result->end - result->begin;
  LineReader reader(&watch, static_cast<size_t>(std::min<int64_t>(bytes, kChunkBufferSize)),
                    *rules.kernels, kChunkBufferLimit);
  ChunkScanner scanner(rules, result);
  try {
    reader.ForEachBlock([&scanner](LineBlock& block) { scanner.Block(block); });
  } catch (const Declined& declined) {
    result->outcome = declined.outcome;
    return;
  } catch (const LineTooLong&) {
    result->outcome = ChunkedScan::kLongLine;
    return;
  } catch (const Error&) {
    result->outcome = range.failed() ? ChunkedScan::kReadFailed : ChunkedScan::kLineFailed;
    return;
  }
  if (range.came_up_short()) {
    result->outcome = ChunkedScan::kReadFailed;
    return;
  }
  scanner.Finish();
  result->ended_at_ctrl_z = reader.ended_at_ctrl_z();
  LogFacts& facts = result->facts;
  facts.line_ends = watch.ends();
  if (result->dated) {
    facts.newest = result->max_stamp;
    facts.newest_text = result->max_text;
  }
  facts.end_mark = reader.ctrl_z_offset();
  facts.bytes = facts.end_mark >= 0 ? facts.end_mark : result->end - result->begin;
}

void ScanInChunks(InputFile* log, const ChunkPlan& plan, const ChunkRules& rules,
                  ChunkResults* results, ScanState* scan, LevelTables* tables,
                  ProgressObserver* progress, LogScan* out) {
  const ScanState scan_at_start = *scan;
  const LevelTables tables_at_start = *tables;
  // The days this log gives go straight to the run's, noted so that they
  // can be taken back where a read fails and the log is read again from its
  // start.
  DayTally* days = scan->days;
  if (days != nullptr) days->Mark();
  out->facts = LogFacts();
  out->chunks = ChunkedScan::kScanned;
  try {
    MergeInOrder(log, plan, rules, results, scan, tables, progress, out);
  } catch (const ReadAgain&) {
    // Nothing else reads the log by now; its file position may have moved.
    if (out->chunks == ChunkedScan::kScanned) out->chunks = ChunkedScan::kReadFailed;
    *scan = scan_at_start;
    *tables = tables_at_start;
    if (days != nullptr) days->TakeBack();
    LogRange whole(log, 0);
    out->facts = LogFacts();
    ScanCallerLog(&whole, rules.minutes_marker, rules.hist_last_stamp, scan, tables, progress,
                  *rules.kernels, &out->facts, &rules.clock);
  }
  if (days != nullptr) days->Keep();
}

}  // namespace tierlog
