// The chunks of a caller log: where they are cut, the scan of one chunk on
// 64-bit counts, and the merge of the chunks in their order.
#include "analysis/log_chunks.h"

#include <algorithm>
#include <cstring>

#include "common/error.h"
#include "common/line_reader.h"

namespace tierlog {
namespace {

constexpr double kBelowAnyStamp = -std::numeric_limits<double>::infinity();
// The read buffer of a chunk's scan, and the first part of a window read to
// find a cut.
constexpr size_t kChunkBufferSize = 64 * 1024;
// How far it grows for a long line: a longer line declines, so that each
// thread's memory stays small.
constexpr size_t kChunkBufferLimit = 256 * 1024;
constexpr int64_t kFirstLook = 4 * 1024;

// Whether the bytes at `p` are "X CR LF" with an X that a line may end in.
bool IsLineEnd(const char* p) {
  return p[1] == '\r' && p[2] == '\n' && p[0] != '\r' && p[0] != '\n' && p[0] != '\0';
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

// A chunk declines: the scan in chunks gives way to the scan of the whole log.
struct Declined {
  ChunkedScan outcome;
};

// What the steps count in a chunk. Only whole minutes in the common form add
// up the same whatever came before; any other form declines.
struct ChunkCounter {
  ChunkCounts* counts;

  __attribute__((always_inline)) void DatedLine() {}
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
        result_(result) {}

  void Block(LineBlock& block) {
    LineBlock lines = block;
    PaddedView line;
    bool first_dated = false;  // `line` is the chunk's first dated line
    if (!result_->dated) {
      while (lines.Next(&line)) {
        if (IsDated(line)) {
          result_->dated = first_dated = true;
          break;
        }
        KeepPrefixLine(line);
      }
    }
    if (result_->dated) {
      // The body's lines on a copy of the state in locals, stored back once.
      ChunkResult& r = *result_;
      State s{r.min_stamp, r.max_stamp, r.lines, r.dated_lines, r.end_call, r.resumes};
      if (first_dated) Step(line, s);
      while (lines.Next(&line)) Step(line, s);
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
      if (stamp < s.min_stamp) {
        TakeStampText(line, &result_->min_text);
        s.min_stamp = stamp;
      }
      if (stamp > s.max_stamp) {
        TakeStampText(line, &result_->max_text);
        s.max_stamp = stamp;
      }
      if (!s.resumes && stamp > hist_last_stamp_) Resume(s);
      ++s.dated_lines;
    }
    ChunkCounter counter{&result_->counts};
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
  }

  const LineRules lines_;
  const double hist_last_stamp_;
  const size_t prefix_limit_;
  ChunkResult* result_;
};

// Adds `added` less `less` to the run's tables, or returns false when a
// count would leave its range.
bool AddCounts(const ChunkCounts& added, const ChunkCounts& less, LevelTables* tables) {
  constexpr int64_t kMin32 = std::numeric_limits<int32_t>::min();
  constexpr int64_t kMax32 = std::numeric_limits<int32_t>::max();
  for (size_t level = 0; level < kLevelCount; ++level) {
    const int64_t calls =
        tables->level_calls[level] + added.level_calls[level] - less.level_calls[level];
    const int64_t minutes =
        tables->level_minutes[level] + added.level_minutes[level] - less.level_minutes[level];
    if (calls < kMin32 || calls > kMax32 || minutes < kMin32 || minutes > kMax32) return false;
    tables->level_calls[level] = static_cast<int32_t>(calls);
    tables->level_minutes[level] = static_cast<int32_t>(minutes);
  }
  const int64_t aborts = tables->new_user_aborts + added.new_user_aborts - less.new_user_aborts;
  if (aborts < std::numeric_limits<int16_t>::min() ||
      aborts > std::numeric_limits<int16_t>::max()) {
    return false;
  }
  tables->new_user_aborts = static_cast<int16_t>(aborts);
  return true;
}

}  // namespace

size_t FirstLineStart(std::string_view bytes) {
  for (size_t i = 0; i + 3 <= bytes.size(); ++i) {
    if (IsLineEnd(bytes.data() + i)) return i + 3;
  }
  return std::string_view::npos;
}

size_t LastLineStart(std::string_view bytes) {
  for (size_t i = bytes.size(); i >= 3; --i) {
    if (IsLineEnd(bytes.data() + i - 3)) return i;
  }
  return std::string_view::npos;
}

ChunkPlan ChunkPlan::For(int64_t length, int64_t size, int64_t window) {
  ChunkPlan plan;
  if (size < 2 || length / size < 2) return plan;
  plan.length = length;
  plan.size = size;
  plan.window = std::clamp<int64_t>(window, 1, size / 2);
  plan.count = static_cast<int>(std::min<int64_t>(length / size, std::numeric_limits<int>::max()));
  return plan;
}

size_t LogRange::Read(char* buffer, size_t size) {
  if (position_ >= end_) return 0;
  size = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(size), end_ - position_));
  size_t got;
  try {
    got = log_->ReadAt(position_, buffer, size);
  } catch (const Error&) {
    failed_ = true;
    throw;
  }
  if (got == 0 && end_ != std::numeric_limits<int64_t>::max()) short_ = true;
  position_ += static_cast<int64_t>(got);
  return got;
}

void ScanChunk(InputFile* log, const ChunkPlan& plan, int k, const ChunkRules& rules,
               ChunkResult* result) {
  *result = ChunkResult();
  try {
    result->begin = k == 0 ? 0 : CutAfter(log, k * plan.size, plan.window);
    result->end = k + 1 < plan.count ? CutAfter(log, (k + 1) * plan.size, plan.window)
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
  const int64_t bytes = result->end - result->begin;
  LineReader reader(&range, static_cast<size_t>(std::min<int64_t>(bytes, kChunkBufferSize)),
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
  result->ended_at_ctrl_z = reader.ended_at_ctrl_z();
}

ChunkedScan MergeChunk(const ChunkResult& result, const ChunkRules& rules, ChunkMerge* merge) {
  if (result.failure) std::rethrow_exception(result.failure);
  if (result.outcome != ChunkedScan::kScanned) return result.outcome;
  ScanState& scan = merge->scan;
  LogPosition& position = merge->position;
  if (result.prefix_lines > 0) {
    StringSource prefix(result.prefix);
    try {
      ScanRestOfLog(&prefix, &position, rules.minutes_marker, rules.hist_last_stamp, &scan,
                    &merge->tables, nullptr, *rules.kernels, result.prefix.size());
    } catch (const Error&) {
      return ChunkedScan::kLineFailed;
    }
  }
  if (!result.dated) return ChunkedScan::kScanned;

  // Whether the history's skip is on at the chunk's first dated line: then
  // its lines count from the one that ends the skip on, if any does.
  const double log_before = position.dated ? scan.log_stamp : kBelowAnyStamp;
  const bool skipping = PassedOverForHistory(rules.hist_last_stamp, log_before, scan.last_stamp);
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
    return ChunkedScan::kScanned;
  }
  // The counts from where the chunk's lines count, and there the merged
  // call's pending flags settled in place of the chunk's own.
  ChunkCounts less = skipping ? result.before_resume : ChunkCounts();
  if (scan.login_pending) --less.level_calls[0];
  if (scan.new_user_pending) --less.new_user_aborts;
  if (!AddCounts(result.counts, less, &merge->tables)) return ChunkedScan::kOutOfRange;
  scan.minutes_lines += result.counts.minutes_lines - less.minutes_lines;
  scan.current_level = result.end_call.current_level;
  scan.security_counted = result.end_call.security_counted;
  scan.login_pending = result.end_call.login_pending;
  scan.new_user_pending = result.end_call.new_user_pending;
  position.form = ProgressForm::kCounting;
  return ChunkedScan::kScanned;
}

ChunkedScan ScanInChunks(InputFile* log, const ChunkPlan& plan, const ChunkRules& rules,
                         ChunkResults* results, ScanState* scan, LevelTables* tables,
                         ProgressObserver* progress) {
  ChunkMerge merge{*scan, *tables, LogPosition()};
  int64_t end = 0;  // where the merged chunks end
  bool text_ended = false;
  for (int k = 0; k < plan.count && !text_ended; ++k) {
    const ChunkResult result = results->Take(k);
    ChunkedScan outcome;
    try {
      outcome = MergeChunk(result, rules, &merge);
    } catch (...) {
      // Out of memory, in the chunk's scan or here: at the line after those
      // merged.
      results->Done();
      scan->error_line = merge.position.lines + 1;
      throw;
    }
    if (outcome != ChunkedScan::kScanned) {
      results->Done();
      return outcome;
    }
    end = result.end;
    text_ended = result.ended_at_ctrl_z;
  }
  results->Done();

  // The progress row is shown from here on, by the scan of the lines after
  // the chunks: a row shown from a merge that then declined could stay where
  // the scan of the whole log shows none (when its first read fails).
  *scan = merge.scan;
  *tables = merge.tables;
  // The lines after the chunks, however far the log has grown meanwhile;
  // none after a Ctrl-Z.
  LogRange rest(log, end);
  StringSource none("");
  ScanRestOfLog(text_ended ? static_cast<ByteSource*>(&none) : &rest, &merge.position,
                rules.minutes_marker, rules.hist_last_stamp, scan, tables, progress,
                *rules.kernels);
  return ChunkedScan::kScanned;
}

}  // namespace tierlog
