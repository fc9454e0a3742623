// What the caller logs and the history file add up over a run: the calls and
// minutes per security level, and the scanner's running state.
#pragma once

#include <array>
#include <cstdint>
#include <limits>

#include "analysis/call_day.h"
#include "analysis/line_ends.h"
#include "common/fixed_text.h"
#include "common/table_sizes.h"

namespace tierlog {

// The CallStamp that means "no call seen yet".
inline constexpr double kNoCallStamp = 9999999999.0;

// Calls and minutes per security level, accumulated over the history and the
// caller logs of this run.
struct LevelTables {
  std::array<int32_t, kLevelCount> level_calls{};  // [0]: aborted log-ins and level 0
  std::array<int32_t, kLevelCount> level_minutes{};
  int16_t new_user_aborts = 0;
};

// The state of the current call, which the steps of a counted line change.
struct CallState {
  int16_t current_level = 0;      // level credited with minutes lines
  bool security_counted = false;  // the call's security line was counted
  bool login_pending = false;     // a call opened that no security line closed yet
  bool new_user_pending = false;  // the last dated line held "NEW USER"
  CallDay day = kUndatedDay;      // of the call's dated line: the day its counts go to
  // That line's first eight bytes, where it has them: `day` is theirs, so
  // that a dated line with the same eight has the same day.
  uint64_t date_bytes = 0;
  // The state of the call, `date_bytes` apart, which only tells `day` again.
  bool operator==(const CallState& other) const {
    return current_level == other.current_level && security_counted == other.security_counted &&
           login_pending == other.login_pending && new_user_pending == other.new_user_pending &&
           day == other.day;
  }
};

class DayTally;

// The scanner's running state; never reset between the logs of a run.
struct ScanState {
  double first_stamp = kNoCallStamp;  // smallest CallStamp seen in this run
  double last_stamp = 0;              // largest CallStamp seen in this run
  // Largest CallStamp of the dated lines read so far in the current log;
  // until a log's first dated line it keeps its value from the log before.
  double log_stamp = 0;
  StampText first_text;  // NULs until first set
  StampText last_text;
  CallState call;  // the current call, carried from log to log
  // Counts over the run, so that the run can tell what each log gave: the
  // dated lines read (passed over or counted) and the minutes lines counted.
  int64_t dated_lines = 0;
  int64_t minutes_lines = 0;
  // When an error ends the scan of a log: the 1-based number of the line it
  // was handling (for a failed read, the line being read); 0 otherwise.
  int64_t error_line = 0;
  // Where the run's counts go per day, or null: at each switch of the
  // current call's day (and once after the last log) the day that ends is
  // credited with what the tables gained since `day_start`, the tables as
  // they stood when its counts began, and `day_start` takes the tables.
  DayTally* days = nullptr;
  LevelTables day_start;
};

// A dated line that a check of the stamps names: its 1-based line in the log
// (0: none), its CallStamp and its stamp text.
struct StampedLine {
  int64_t line = 0;
  double stamp = 0;
  StampText text;
  bool operator==(const StampedLine&) const = default;
};

// What the scan of a caller log tells of it beside the counts, for the lines
// read so far. A log may be read in stretches apart from each other (in
// chunks): each fact is noted per stretch and merged in the stretches' order
// by Then(). A fact is a field here, its rule in Then(), and its note where
// both scanners read a stretch: ScanRestOfLog (caller_log_scanner.cc) and
// ScanChunk (log_chunks.cc, into ChunkResult::facts), with the steps of a
// dated line's stamp in NoteNewNewest() and NoteBelowNewest() of
// scan_steps.h. ScanLogFile (log_file_scan.h) adds what follows the log's
// text.
struct LogFacts {
  LineEnds line_ends;

  // The log's first dated line, counted or passed over: where a log new to
  // the history began, so that the run can say which of its calls the
  // history's stamp passed over. Noted once, by the loop that reads the
  // lines up to a log's (or a chunk's) first dated line.
  StampedLine first_dated;

  // The largest stamp of the dated lines, and the text of the first that has
  // it; below any before the first.
  double newest = -std::numeric_limits<double>::infinity();
  StampText newest_text;
  // Of the dated lines that count (an earlier run counted those passed over
  // as held, and told of them): the first stamped more than an hour after
  // the run's clock (ClockBound::IsAhead); the first stamped more than an
  // hour before the largest stamp of the log's dated lines above it
  // (MoreThanAnHourBefore), and that stamp with the text of the first line
  // that has it.
  StampedLine ahead;
  StampedLine set_back;
  double set_back_newest = 0;
  StampText set_back_newest_text;

  // Where the stretch's text ended at a Ctrl-Z, from its first byte (-1: it
  // did not), and the bytes before that: all of the stretch's, or those
  // before the Ctrl-Z.
  int64_t end_mark = -1;
  int64_t bytes = 0;
  // Of the whole log, once its text has ended at a Ctrl-Z: the bytes after
  // it, and whether one of them is neither a Ctrl-Z nor a NUL (more than
  // padding).
  int64_t after_end_mark = 0;
  bool text_after_end_mark = false;

  // The facts of this stretch followed by `later`'s, the stretch that
  // follows it, whose text follows this one's (this one's did not end at a
  // Ctrl-Z). Line numbers are of the log in both. `later` was noted with this
  // stretch's newest stamp before its lines, or holds no dated line more than
  // an hour before it that its own note of a set-back does not come before
  // (a scan in chunks reads such a chunk's lines in order instead).
  void Then(const LogFacts& later) {
    line_ends.Then(later.line_ends);
    if (first_dated.line == 0) first_dated = later.first_dated;
    if (ahead.line == 0) ahead = later.ahead;
    // By the condition above, the newest above a set-back line of `later`
    // is `later`'s: a larger one of this stretch would put a line of `later`
    // more than an hour before it.
    if (set_back.line == 0 && later.set_back.line != 0) TakeSetBack(later);
    if (later.newest > newest) {
      newest = later.newest;
      newest_text = later.newest_text;
    }
    if (end_mark < 0) {
      if (later.end_mark >= 0) end_mark = bytes + later.end_mark;
      bytes += later.bytes;
    }
  }

  // The set-back note of `other`, with the stamp above its line, in place
  // of this one's.
  void TakeSetBack(const LogFacts& other) {
    set_back = other.set_back;
    set_back_newest = other.set_back_newest;
    set_back_newest_text = other.set_back_newest_text;
  }

  bool operator==(const LogFacts&) const = default;
};

}  // namespace tierlog
