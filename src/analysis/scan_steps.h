// The caller-log scanner's steps for one line: its kinds, the fields it is
// read by and what it changes in the state of the current call. The scanner
// of a whole log (caller_log_scanner.cc) and that of a chunk of one
// (log_chunks.cc) both run them, inlined into their loops over lines.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "analysis/dated_line_words.h"
#include "analysis/scan_state.h"
#include "analysis/stamp_time.h"
#include "common/byte_kernels.h"
#include "common/error.h"
#include "common/fixed_text.h"
#include "common/numeric_value.h"
#include "common/rounding.h"

namespace tierlog {

inline constexpr std::string_view kSecurityMarker = "      Caller Security:";
inline constexpr size_t kMinutesPosition = 20;  // minutes text starts here (1-based)
inline constexpr size_t kLevelPosition = 24;    // three characters of level (1-based)
inline constexpr size_t kLevelLength = 3;
inline constexpr LinePrefix kSecurityPrefix(kSecurityMarker);

// Characters `count` from 1-based `position`, shorter or empty past the end.
inline std::string_view FieldAt(std::string_view line, size_t position, size_t count) {
  if (line.size() < position) return {};
  return line.substr(position - 1, count);
}

// The value of a number field in its common form, blanks and then at most
// seven digits up to the field's end (an empty field or blanks alone read
// as 0); -1 for any other form. Seven digits stay below 2^24, so that the
// value is whole in single precision too.
__attribute__((always_inline)) inline int32_t CommonWholeNumber(std::string_view field) {
  size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  if (field.size() - i > 7) return -1;
  int32_t value = 0;
  for (; i < field.size(); ++i) {
    const unsigned digit = static_cast<unsigned char>(field[i]) - unsigned{'0'};
    if (digit > 9) return -1;
    value = value * 10 + static_cast<int32_t>(digit);
  }
  return value;
}

// CallStamp from the numeric value of positions 7-8, 1-2, 4-5, 11-12 and
// 14-15 joined: the rare forms that are not ten digits.
__attribute__((noinline)) inline double JoinedStamp(PaddedView line) {
  char joined[10];
  size_t size = 0;
  for (size_t position : {7u, 1u, 4u, 11u, 14u}) {
    for (char c : FieldAt(line.view(), position, 2)) joined[size++] = c;
  }
  return NumericValue(std::string_view(joined, size));
}

// CallStamp, from the digits directly where all ten are digits.
__attribute__((always_inline)) inline double CallStamp(PaddedView line) {
  const int64_t digits = StampDigits(line);
  return digits >= 0 ? static_cast<double>(digits) : JoinedStamp(line);
}

// The first StampText::kLength bytes of a dated line, filled up with blanks.
__attribute__((always_inline)) inline void TakeStampText(PaddedView line, StampText* text) {
  static_assert(PaddedView::kSlack >= StampText::kLength);
  std::memcpy(text->data(), line.data(), StampText::kLength);
  for (size_t i = line.size(); i < StampText::kLength; ++i) text->data()[i] = ' ';
}

// Notes in *noted the dated line `line`, numbered `number` and stamped
// `stamp`.
inline void NoteLine(PaddedView line, int64_t number, double stamp, StampedLine* noted) {
  noted->line = number;
  noted->stamp = stamp;
  TakeStampText(line, &noted->text);
}

// A security level from the numeric value of its field: the forms that are
// not common.
__attribute__((noinline)) inline int16_t LevelFromText(std::string_view field) {
  return static_cast<int16_t>(RoundToInt32(std::clamp(NumericValue(field), 0.0, 255.0)));
}

// The level of a security line: positions 24-26, 0 to 255.
__attribute__((always_inline)) inline int16_t SecurityLevel(std::string_view line) {
  const std::string_view field = FieldAt(line, kLevelPosition, kLevelLength);
  const int32_t whole = CommonWholeNumber(field);
  return whole >= 0 ? static_cast<int16_t>(std::min(whole, 255)) : LevelFromText(field);
}

// Whether a line is a dated line. The bytes of a line's fixed positions may
// be read before its length is tested: a view has slack after its end.
inline bool IsDated(PaddedView line) { return line.data()[2] == '-' && line.size() >= 3; }

// The day of a dated line: its date MM-DD-YY at positions 1 to 8, in digits;
// kUndatedDay where they are not digits or are no date.
__attribute__((noinline)) inline CallDay DayOfDatedLine(PaddedView line) {
  const auto* p = reinterpret_cast<const unsigned char*>(line.data());
  const unsigned m1 = p[0] - unsigned{'0'}, m2 = p[1] - unsigned{'0'};
  const unsigned d1 = p[3] - unsigned{'0'}, d2 = p[4] - unsigned{'0'};
  const unsigned y1 = p[6] - unsigned{'0'}, y2 = p[7] - unsigned{'0'};
  if (line.size() < 8 || m1 > 9 || m2 > 9 || d1 > 9 || d2 > 9 || y1 > 9 || y2 > 9) {
    return kUndatedDay;
  }
  return DayOf(static_cast<int>(y1 * 10 + y2), static_cast<int>(m1 * 10 + m2),
               static_cast<int>(d1 * 10 + d2));
}

// The largest stamp of a log's dated lines before its first: below any.
inline constexpr double kBelowAnyStamp = -std::numeric_limits<double>::infinity();

// The notes of the stamps of the dated lines that count (LogFacts::ahead and
// set_back), the same in both scanners. A scanner keeps the largest stamp
// of its dated lines and, beside it, the number a new largest stamp must be
// above to be tested against the clock (ClockBound::NextTest). Only a line
// below the largest stamp above it, or a new largest one above that number,
// comes to the functions below: nearly every line is neither, and costs one
// comparison beyond those the largest stamp takes. (A line equal to the
// largest is as ahead as the line that set it, which counted or was passed
// over as it is.)

inline constexpr double kNoTest = std::numeric_limits<double>::infinity();

// The line numbered `number`, a new largest stamp `stamp`: noted in *facts
// when it is ahead of the clock, the first, and `counts`. Returns the number
// a later largest stamp must be above to be tested: while no line is noted
// in `last` (the notes that a later note cannot follow), each one.
__attribute__((noinline, cold)) inline double NoteNewNewest(double stamp, PaddedView line,
                                                            int64_t number, bool counts,
                                                            const ClockBound& clock,
                                                            LogFacts* facts, bool last) {
  if (!clock.IsAhead(stamp)) return clock.NextTest(stamp);
  if (counts && facts->ahead.line == 0) NoteLine(line, number, stamp, &facts->ahead);
  return last && facts->ahead.line != 0 ? kNoTest : -kNoTest;
}

// The line numbered `number`, stamped `stamp` below `newest`, the largest
// stamp above it, whose text is `newest_text`: noted in *facts as set back
// when it is the first more than an hour below, and as ahead when it is the
// first ahead of the clock, if it `counts`. Returns the number a later
// largest stamp must be above to be tested, `ahead_above` as it was unless
// a note in `last` ends the tests.
__attribute__((noinline, cold)) inline double NoteBelowNewest(
    double stamp, PaddedView line, int64_t number, double newest, const StampText& newest_text,
    bool counts, const ClockBound& clock, LogFacts* facts, double ahead_above, bool last) {
  if (!counts) return ahead_above;
  if (facts->set_back.line == 0 && MoreThanAnHourBefore(stamp, newest)) {
    NoteLine(line, number, stamp, &facts->set_back);
    facts->set_back_newest = newest;
    facts->set_back_newest_text = newest_text;
  }
  if (facts->ahead.line == 0 && clock.IsAhead(stamp)) {
    NoteLine(line, number, stamp, &facts->ahead);
    if (last) return kNoTest;
  }
  return ahead_above;
}

// The number the first largest stamp of a stretch must be above to be
// tested, when its lines' notes follow `so_far` (none: they are not kept),
// whose largest stamp `newest`, if `dated`, is the stretch's to begin with.
inline double FirstAheadTest(const LogFacts* so_far, const ClockBound& clock, bool dated,
                             double newest) {
  if (so_far == nullptr || so_far->ahead.line != 0) return kNoTest;
  if (!dated) return clock.NextTest(-kNoTest);
  return clock.IsAhead(newest) ? -kNoTest : clock.NextTest(newest);
}

// Whether lines are passed over because the history holds them: while
// `hist_last_stamp` is not below the stamp they are judged by. With history
// data (`hist_last_stamp` above 0) that is `log_stamp`, the largest stamp of
// this log's dated lines so far, so that each log is judged by its own calls
// and those of other nodes that interleave in time with the calls already
// held still count. Before a log's first dated line the previous log's value
// holds (ScanState::log_stamp), so that lines that continue its last call are
// judged with that call. Without history data (`hist_last_stamp` 0 or below)
// nothing is held: `run_stamp`, the run's largest stamp so far, decides, and
// every line after the run's first call counts.
inline bool PassedOverForHistory(double hist_last_stamp, double log_stamp, double run_stamp) {
  return hist_last_stamp >= (hist_last_stamp > 0 ? log_stamp : run_stamp);
}

// What the steps of the lines read and never change while a log is read.
struct LineRules {
  LinePrefix marker;
  DatedWordSearch find_dated_words;
};

// The steps for a line that is counted, in their order; a line may be of
// several kinds. `dated` tells whether it is a dated line. What the steps
// count goes to `counts`, which has
//   DatedLine()                     a dated line is counted
//   AbortedLogin()                  a call at level 0 without a security line
//   NewUserAbort()                  the same of a new user
//   DayEnds(day)                    the counts so far are all of calls before
//                                   this dated line's, of `day`: the next
//                                   ones are of another day
//   Call(level)                     a call at a security line's level
//   Minutes(level, line)            a minutes line's minutes (from position
//                                   20 of `line`, at least 19 bytes) at `level`
// Inlined into the loop over a block's lines, so that `call` and the rules
// stay in registers.
template <typename Counts>
__attribute__((always_inline)) inline void CountLine(const LineRules& r, PaddedView line,
                                                     bool dated, CallState& call, Counts& counts) {
  const char* p = line.data();
  const size_t n = line.size();
  if (dated) {
    counts.DatedLine();
    if (call.new_user_pending) counts.NewUserAbort();
    const DatedWords words = r.find_dated_words(line);
    call.new_user_pending = words.new_user;
    if (call.login_pending) counts.AbortedLogin();
    // Most dated lines are of the day of the one before: one load tells, on
    // a line that holds the eight bytes of its date. A shorter line's eight
    // bytes run past its end into bytes that are not its own, so it leaves
    // 0, which no dated line of eight bytes has (its third is '-'): a later
    // line with the same eight bytes must not take its day from it.
    uint64_t date_bytes;
    std::memcpy(&date_bytes, line.data(), sizeof date_bytes);
    if (date_bytes != call.date_bytes || n < 8) {
      call.date_bytes = n < 8 ? 0 : date_bytes;
      const CallDay day = DayOfDatedLine(line);
      if (day != call.day) {
        counts.DayEnds(call.day);
        call.day = day;
      }
    }
    call.login_pending = !words.off;
    call.current_level = 0;
    call.security_counted = false;
  }
  if (p[0] == '*' && n >= 1) {
    call.security_counted = false;
    if (call.login_pending) counts.AbortedLogin();
    call.login_pending = false;
  }
  if (r.marker.Matches(line)) {
    // A marker shorter than the minutes position can leave no minutes text.
    if (n < kMinutesPosition - 1) Raise(ErrorCode::kIllegalFunctionCall);
    counts.Minutes(call.current_level, line.view());
  }
  if (!call.security_counted && kSecurityPrefix.Matches(line)) {
    const int16_t level = SecurityLevel(line.view());
    counts.Call(level);
    call.current_level = level;
    call.security_counted = true;
    call.new_user_pending = false;
    call.login_pending = false;
  }
}

}  // namespace tierlog
