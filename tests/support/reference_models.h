// Plain models of the line rules and of the caller-log scanner's rules,
// written for clarity rather than speed: the fuzz targets and the unit tests
// check the fast code against them.
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/call_day.h"
#include "analysis/ledger.h"
#include "analysis/scan_state.h"
#include "common/error.h"
#include "common/numeric_value.h"

namespace tierlog::model {

// The text as read: up to its end or its first Ctrl-Z, without NULs.
inline std::string CleanText(std::string_view raw) {
  std::string clean;
  for (char c : raw) {
    if (c == '\x1a') break;
    if (c != '\0') clean.push_back(c);
  }
  return clean;
}

// The lines of a text, a character at a time: a line ends at a CR that does
// not directly follow an LF that stays in the line, and an LF directly after
// that CR is consumed; the last line needs no CR.
inline std::vector<std::string> Lines(std::string_view raw) {
  const std::string text = CleanText(raw);
  std::vector<std::string> lines;
  std::string line;
  bool in_line = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool after_kept_lf = !line.empty() && line.back() == '\n';
    if (c == '\r' && !after_kept_lf) {
      lines.push_back(line);
      line.clear();
      in_line = false;
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line.push_back(c);
      in_line = true;
    }
  }
  if (in_line) lines.push_back(line);
  return lines;
}

inline std::string FieldAt(std::string_view line, size_t position, size_t count) {
  if (line.size() < position) return {};
  return std::string(line.substr(position - 1, count));
}

inline double Stamp(std::string_view line) {
  return NumericValue(FieldAt(line, 7, 2) + FieldAt(line, 1, 2) + FieldAt(line, 4, 2) +
                      FieldAt(line, 11, 2) + FieldAt(line, 14, 2));
}

// The day of a dated line: its first eight characters MM-DD-YY, six of
// them digits, a date that exists.
inline CallDay Day(std::string_view line) {
  const std::string date = FieldAt(line, 1, 8);
  if (date.size() < 8) return kUndatedDay;
  for (size_t i : {0u, 1u, 3u, 4u, 6u, 7u}) {
    if (date[i] < '0' || date[i] > '9') return kUndatedDay;
  }
  return DayOf(std::stoi(date.substr(6, 2)), std::stoi(date.substr(0, 2)),
               std::stoi(date.substr(3, 2)));
}

// What the model counts per day, each count as it is made: the calls and
// minutes per day and level, the new users' aborts per day.
struct Days {
  std::map<std::pair<CallDay, int>, std::pair<int64_t, int64_t>> counts;
  std::map<CallDay, int64_t> aborts;

  // As a ledger block holds them: no day or level whose counts are all 0.
  std::vector<DayCounts> Block() const {
    std::map<CallDay, DayCounts> days;
    for (const auto& [key, count] : counts) {
      if (count.first == 0 && count.second == 0) continue;
      DayCounts& day = days[key.first];
      day.day = key.first;
      day.levels.push_back({static_cast<int16_t>(key.second), static_cast<int32_t>(count.first),
                            static_cast<int32_t>(count.second)});
    }
    for (const auto& [day, count] : aborts) {
      if (count == 0) continue;
      days[day].day = day;
      days[day].new_user_aborts = static_cast<int32_t>(count);
    }
    std::vector<DayCounts> block;
    for (const auto& [day, counts_of_day] : days) block.push_back(counts_of_day);
    return block;
  }
};

inline int32_t Increment(int32_t count) {
  if (count == INT32_MAX) Raise(ErrorCode::kOverflow);
  return count + 1;
}

// The steps for one line of a log; *log_dated tells whether a dated line of
// the log came before. With `days`, each count goes to its call's day there
// too.
inline void ScanLine(const std::string& line, std::string_view marker, double hist, bool* log_dated,
                     ScanState* s, LevelTables* t, Days* days = nullptr) {
  auto count = [&](int level, int64_t calls, int64_t minutes) {
    if (days == nullptr) return;
    auto& counted = days->counts[{s->call.day, level}];
    counted.first += calls;
    counted.second += minutes;
  };
  const bool dated = line.size() >= 3 && line[2] == '-';
  if (dated) {
    ++s->dated_lines;
    const double stamp = Stamp(line);
    if (stamp < s->first_stamp) {
      s->first_stamp = stamp;
      s->first_text.Assign(std::string_view(line).substr(0, 16));
    }
    if (stamp > s->last_stamp) {
      s->last_stamp = stamp;
      s->last_text.Assign(std::string_view(line).substr(0, 16));
    }
    // The largest stamp of this log so far; the previous log's until the
    // first dated line of this one.
    s->log_stamp = *log_dated ? std::max(s->log_stamp, stamp) : stamp;
    *log_dated = true;
  }
  // With history data each log is judged by its own stamps; without, by
  // the run's.
  if (hist >= (hist > 0 ? s->log_stamp : s->last_stamp)) return;
  if (dated) {
    if (s->call.new_user_pending) {
      if (t->new_user_aborts == INT16_MAX) Raise(ErrorCode::kOverflow);
      ++t->new_user_aborts;
      if (days != nullptr) ++days->aborts[s->call.day];
    }
    s->call.new_user_pending = line.find("NEW USER") != std::string::npos;
    if (s->call.login_pending) {
      t->level_calls[0] = Increment(t->level_calls[0]);
      count(0, 1, 0);
    }
    // The calls settled above were of the day before; this line's call is
    // of its own day.
    s->call.day = Day(line);
    s->call.login_pending = line.find("Off") == std::string::npos;
    s->call.current_level = 0;
    s->call.security_counted = false;
  }
  if (!line.empty() && line[0] == '*') {
    s->call.security_counted = false;
    if (s->call.login_pending) {
      t->level_calls[0] = Increment(t->level_calls[0]);
      count(0, 1, 0);
    }
    s->call.login_pending = false;
  }
  if (std::string_view(line).starts_with(marker)) {
    if (line.size() < 19) Raise(ErrorCode::kIllegalFunctionCall);
    ++s->minutes_lines;
    const double value = NumericValue(std::string_view(line).substr(19));
    if (!(std::fabs(value) <= FLT_MAX)) Raise(ErrorCode::kOverflow);
    int32_t& slot = t->level_minutes[static_cast<size_t>(s->call.current_level)];
    const double sum = static_cast<double>(slot) + static_cast<double>(static_cast<float>(value));
    const double rounded = std::nearbyint(sum);
    if (!(rounded >= INT32_MIN && rounded <= INT32_MAX)) Raise(ErrorCode::kOverflow);
    count(s->call.current_level, 0, static_cast<int64_t>(rounded) - slot);
    slot = static_cast<int32_t>(rounded);
  }
  if (!s->call.security_counted && std::string_view(line).starts_with("      Caller Security:")) {
    const double value = NumericValue(FieldAt(line, 24, 3));
    const auto level = static_cast<int16_t>(std::nearbyint(std::clamp(value, 0.0, 255.0)));
    int32_t& calls = t->level_calls[static_cast<size_t>(level)];
    calls = Increment(calls);
    count(level, 1, 0);
    s->call.current_level = level;
    s->call.security_counted = true;
    s->call.new_user_pending = false;
    s->call.login_pending = false;
  }
}

// The scanner's rules for one log, line by line. A failing line leaves its
// 1-based number in error_line, and what it raised goes through.
inline void ScanLog(std::string_view raw, std::string_view marker, double hist, ScanState* s,
                    LevelTables* t, Days* days = nullptr) {
  const std::vector<std::string> lines = Lines(raw);
  bool log_dated = false;  // a dated line of this log has been read
  for (size_t i = 0; i < lines.size(); ++i) {
    try {
      ScanLine(lines[i], marker, hist, &log_dated, s, t, days);
    } catch (const Error&) {
      s->error_line = static_cast<int64_t>(i + 1);
      throw;
    }
  }
}

// The line-end note of a log: whether its text (up to its first Ctrl-Z)
// holds line feeds but no CR.
inline bool LineFeedsOnly(std::string_view raw) {
  const std::string_view text = raw.substr(0, raw.find('\x1a'));
  return text.find('\n') != std::string_view::npos && text.find('\r') == std::string_view::npos;
}

// Whether a log's text (its bytes before the first Ctrl-Z, NULs among them)
// is not empty.
inline bool HeldText(std::string_view raw) { return !raw.empty() && raw[0] != '\x1a'; }

inline bool SameState(const ScanState& a, const ScanState& b) {
  return a.first_stamp == b.first_stamp && a.last_stamp == b.last_stamp &&
         a.log_stamp == b.log_stamp && a.first_text == b.first_text && a.last_text == b.last_text &&
         a.call == b.call && a.dated_lines == b.dated_lines && a.minutes_lines == b.minutes_lines;
}

inline bool SameTables(const LevelTables& a, const LevelTables& b) {
  return a.level_calls == b.level_calls && a.level_minutes == b.level_minutes &&
         a.new_user_aborts == b.new_user_aborts;
}

}  // namespace tierlog::model
