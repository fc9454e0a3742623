// Fuzzes the line reader with the caller-log scanner against a plain model of
// the scanner's rules: the same counts, stamps and per-call state, or the same
// error at the same line. A history stamp taken from the log's first line
// drives the skip test, the log may be split into two logs that share the
// scan's state, and a second scan over the same log with the first scan's
// last stamp must add nothing.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/caller_log_scanner.h"
#include "analysis/scan_state.h"
#include "common/byte_stream.h"
#include "common/error.h"
#include "common/line_reader.h"
#include "common/numeric_value.h"

namespace {

using tierlog::ErrorCode;
using tierlog::LevelTables;
using tierlog::ScanState;

void Check(bool condition) {
  if (!condition) std::abort();
}

std::vector<std::string> Lines(std::string_view text) {
  tierlog::StringSource source(text);
  tierlog::LineReader reader(&source);
  std::vector<std::string> lines;
  std::string_view line;
  while (reader.ReadLine(&line)) lines.emplace_back(line);
  return lines;
}

std::string Piece(std::string_view line, size_t position, size_t count) {
  if (line.size() < position) return {};
  return std::string(line.substr(position - 1, count));
}

double Stamp(std::string_view line) {
  return tierlog::NumericValue(Piece(line, 7, 2) + Piece(line, 1, 2) + Piece(line, 4, 2) +
                               Piece(line, 11, 2) + Piece(line, 14, 2));
}

int32_t Increment(int32_t count) {
  if (count == INT32_MAX) tierlog::Raise(ErrorCode::kOverflow);
  return count + 1;
}

// The steps for one line of a log; *log_dated tells whether a dated line of
// the log came before.
void ModelLine(const std::string& line, std::string_view marker, double hist, bool* log_dated,
               ScanState* s, LevelTables* t) {
  bool dated = line.size() >= 3 && line[2] == '-';
  if (dated) {
    double stamp = Stamp(line);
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
    if (s->new_user_pending) {
      if (t->new_user_aborts == INT16_MAX) tierlog::Raise(ErrorCode::kOverflow);
      ++t->new_user_aborts;
    }
    s->new_user_pending = line.find("NEW USER") != std::string::npos;
    if (s->login_pending) t->level_calls[0] = Increment(t->level_calls[0]);
    s->login_pending = line.find("Off") == std::string::npos;
    s->current_level = 0;
    s->security_counted = false;
  }
  if (!line.empty() && line[0] == '*') {
    s->security_counted = false;
    if (s->login_pending) t->level_calls[0] = Increment(t->level_calls[0]);
    s->login_pending = false;
  }
  if (line.size() >= marker.size() && std::string_view(line).substr(0, marker.size()) == marker) {
    if (line.size() < 19) tierlog::Raise(ErrorCode::kIllegalFunctionCall);
    double value = tierlog::NumericValue(std::string_view(line).substr(19));
    if (!(std::fabs(value) <= FLT_MAX)) tierlog::Raise(ErrorCode::kOverflow);
    double sum = static_cast<double>(t->level_minutes[static_cast<size_t>(s->current_level)]) +
                 static_cast<double>(static_cast<float>(value));
    double rounded = std::nearbyint(sum);
    if (!(rounded >= INT32_MIN && rounded <= INT32_MAX)) tierlog::Raise(ErrorCode::kOverflow);
    t->level_minutes[static_cast<size_t>(s->current_level)] = static_cast<int32_t>(rounded);
  }
  if (!s->security_counted && std::string_view(line).starts_with("      Caller Security:")) {
    double value = tierlog::NumericValue(Piece(line, 24, 3));
    auto level = static_cast<int16_t>(std::nearbyint(std::clamp(value, 0.0, 255.0)));
    t->level_calls[static_cast<size_t>(level)] =
        Increment(t->level_calls[static_cast<size_t>(level)]);
    s->current_level = level;
    s->security_counted = true;
    s->new_user_pending = false;
    s->login_pending = false;
  }
}

// The scanner's rules for one log, line by line, written for clarity rather
// than speed. A failing line leaves its 1-based number in error_line.
void ModelScan(const std::vector<std::string>& lines, std::string_view marker, double hist,
               ScanState* s, LevelTables* t) {
  bool log_dated = false;  // a dated line of this log has been read
  for (size_t i = 0; i < lines.size(); ++i) {
    try {
      ModelLine(lines[i], marker, hist, &log_dated, s, t);
    } catch (const tierlog::Error&) {
      s->error_line = static_cast<int64_t>(i + 1);
      throw;
    }
  }
}

bool SameState(const ScanState& a, const ScanState& b) {
  return a.first_stamp == b.first_stamp && a.last_stamp == b.last_stamp &&
         a.log_stamp == b.log_stamp && a.first_text == b.first_text && a.last_text == b.last_text &&
         a.current_level == b.current_level && a.security_counted == b.security_counted &&
         a.login_pending == b.login_pending && a.new_user_pending == b.new_user_pending;
}

bool SameTables(const LevelTables& a, const LevelTables& b) {
  return a.level_calls == b.level_calls && a.level_minutes == b.level_minutes &&
         a.new_user_aborts == b.new_user_aborts;
}

// Runs `step`; returns the number of the Error it raised, if any.
template <typename Step>
std::optional<int> Outcome(Step step) {
  try {
    step();
  } catch (const tierlog::Error& error) {
    return error.number();
  }
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t flags = data[0];
  std::string_view log(reinterpret_cast<const char*>(data) + 2, size - 2);
  std::string_view marker = (flags & 2) ? std::string_view("      Min") : "      Minutes Used:";

  std::vector<std::string_view> logs{log};
  if (flags & 4) {
    size_t split = log.size() * data[1] / 256;
    logs = {log.substr(0, split), log.substr(split)};
  }

  double hist = 0;
  if (flags & 1) {
    std::optional<int> error = Outcome([&] { hist = Stamp(log.substr(0, 16)); });
    if (error) return 0;
    if (flags & 8) hist -= 1;
  }

  ScanState scan;
  LevelTables tables;
  ScanState model_scan;
  LevelTables model_tables;
  for (std::string_view piece : logs) {
    tierlog::StringSource source(piece);
    std::optional<int> error =
        Outcome([&] { tierlog::ScanCallerLog(&source, marker, hist, &scan, &tables, nullptr); });
    std::optional<int> model_error =
        Outcome([&] { ModelScan(Lines(piece), marker, hist, &model_scan, &model_tables); });
    Check(error == model_error);
    if (error) {
      Check(scan.error_line == model_scan.error_line);
      return 0;
    }
    Check(SameState(scan, model_scan));
    Check(SameTables(tables, model_tables));
  }
  for (int32_t calls : tables.level_calls) Check(calls >= 0);
  Check(tables.new_user_aborts >= 0);

  // A second run over the same logs with the first run's last stamp as the
  // history's adds nothing.
  ScanState again;
  LevelTables again_tables = tables;
  for (std::string_view piece : logs) {
    tierlog::StringSource source(piece);
    std::optional<int> error = Outcome([&] {
      tierlog::ScanCallerLog(&source, marker, scan.last_stamp, &again, &again_tables, nullptr);
    });
    Check(!error);
  }
  Check(SameTables(again_tables, tables));
  Check(again.last_stamp == scan.last_stamp);
  return 0;
}
