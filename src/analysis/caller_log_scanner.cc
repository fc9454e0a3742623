// The caller-log scanner: classifies each line by fixed-position compares and
// drives the per-call state (Idle, Open, Counted).
#include "analysis/caller_log_scanner.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/error.h"
#include "common/line_reader.h"
#include "common/numeric_value.h"
#include "common/rounding.h"

namespace tierlog {
namespace {

constexpr std::string_view kSecurityMarker = "      Caller Security:";
constexpr std::string_view kNewUser = "NEW USER";
constexpr std::string_view kOff = "Off";
constexpr size_t kMinutesPosition = 20;  // minutes text starts here (1-based)
constexpr size_t kLevelPosition = 24;    // three characters of level (1-based)
constexpr size_t kLevelLength = 3;
// How many lines pass between two progress reports within a log.
constexpr uint32_t kProgressInterval = 1u << 16;

bool IsIgnored(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The numeric value of `text`. Texts of blanks and at most 15 digits are
// worked out here directly; anything else goes to NumericValue, which gives
// the same value for these texts.
double FastNumericValue(std::string_view text) {
  uint64_t value = 0;
  int digits = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + static_cast<uint64_t>(c - '0');
      if (++digits > 15) return NumericValue(text);
    } else if (!IsIgnored(c)) {
      return NumericValue(text);
    }
  }
  return static_cast<double>(value);
}

// Characters `count` from 1-based `position`, shorter or empty past the end.
std::string_view Piece(std::string_view line, size_t position, size_t count) {
  if (line.size() < position) return {};
  return line.substr(position - 1, count);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// YYMMDDHHMM of a dated line: positions 7-8, 1-2, 4-5, 11-12 and 14-15.
double CallStamp(std::string_view line) {
  if (line.size() >= 15) {
    const char* p = line.data();
    int64_t value = 0;
    bool digits = true;
    for (size_t at : {6, 7, 0, 1, 3, 4, 10, 11, 13, 14}) {
      digits &= IsDigit(p[at]);
      value = value * 10 + (p[at] - '0');
    }
    if (digits) return static_cast<double>(value);
  }
  char joined[10];
  size_t size = 0;
  for (size_t position : {7, 1, 4, 11, 14}) {
    for (char c : Piece(line, position, 2)) joined[size++] = c;
  }
  return FastNumericValue(std::string_view(joined, size));
}

// A line-start test that looks at the prefix's last eight characters first:
// most lines share the leading blanks of the markers but not their words.
class Prefix {
 public:
  explicit Prefix(std::string_view text) : text_(text) {
    if (text_.size() >= 8) std::memcpy(&tail_, text_.data() + text_.size() - 8, 8);
  }

  bool Matches(std::string_view line) const {
    if (line.size() < text_.size()) return false;
    if (text_.size() >= 8) {
      uint64_t tail;
      std::memcpy(&tail, line.data() + text_.size() - 8, 8);
      if (tail != tail_) return false;
    }
    return line.starts_with(text_);
  }

 private:
  std::string_view text_;
  uint64_t tail_ = 0;
};

// A whole number from a value that is one in most lines, with the common
// rounding for the rest.
int32_t ToInt32(double value) {
  if (value >= -2147483648.0 && value <= 2147483647.0) {
    int32_t whole = static_cast<int32_t>(value);
    if (static_cast<double>(whole) == value) return whole;
  }
  return RoundToInt32(value);
}

void AddOne(int32_t* count) { *count = CheckedAdd(*count, 1); }

// Whether `line` holds `what` (at least two characters). Candidates are the
// positions where both the first and the last character match, tested
// sixteen at a time; only those are compared in full.
bool Contains(std::string_view line, std::string_view what) {
  const size_t n = what.size();
  if (line.size() < n) return false;
  const char* p = line.data();
  const size_t last_start = line.size() - n;  // the last position `what` can start at
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i first = _mm_set1_epi8(what.front());
  const __m128i last = _mm_set1_epi8(what.back());
  // Blocks whose loads stay inside the line.
  for (; i + 16 <= last_start + 1; i += 16) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + n - 1));
    unsigned mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
    while (mask != 0) {
      size_t at = i + static_cast<size_t>(__builtin_ctz(mask));
      if (std::memcmp(p + at + 1, what.data() + 1, n - 2) == 0) return true;
      mask &= mask - 1;
    }
  }
  // The rest as one more block, overlapping the last one, when the line is
  // long enough for it.
  if (i <= last_start && last_start + 1 >= 16) {
    i = last_start + 1 - 16;
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + n - 1));
    unsigned mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
    while (mask != 0) {
      size_t at = i + static_cast<size_t>(__builtin_ctz(mask));
      if (std::memcmp(p + at + 1, what.data() + 1, n - 2) == 0) return true;
      mask &= mask - 1;
    }
    return false;
  }
#endif
  for (; i <= last_start; ++i) {
    if (p[i] == what.front() && p[i + n - 1] == what.back() &&
        std::memcmp(p + i + 1, what.data() + 1, n - 2) == 0) {
      return true;
    }
  }
  return false;
}

class Scanner {
 public:
  Scanner(std::string_view minutes_marker, double hist_last_stamp, ScanState* scan,
          LevelTables* tables)
      : marker_(minutes_marker),
        security_(kSecurityMarker),
        hist_last_stamp_(hist_last_stamp),
        scan_(scan),
        tables_(tables) {}

  ProgressForm form() const { return form_; }

  void Line(std::string_view line) {
    bool dated = line.size() >= 3 && line[2] == '-';
    if (dated) TakeStamp(line);
    if (hist_last_stamp_ >= scan_->last_stamp) {
      form_ = ProgressForm::kPassing;
      return;
    }
    if (dated) DatedLine(line);
    if (!line.empty() && line[0] == '*') SeparatorLine();
    if (marker_.Matches(line)) MinutesLine(line);
    if (!scan_->security_counted && security_.Matches(line)) SecurityLine(line);
  }

 private:
  void TakeStamp(std::string_view line) {
    double stamp = CallStamp(line);
    if (stamp < scan_->first_stamp) {
      scan_->first_text.Assign(line.substr(0, StampText::kLength));
      scan_->first_stamp = stamp;
    }
    if (stamp > scan_->last_stamp) {
      scan_->last_text.Assign(line.substr(0, StampText::kLength));
      scan_->last_stamp = stamp;
    }
  }

  void DatedLine(std::string_view line) {
    form_ = ProgressForm::kCounting;
    if (scan_->new_user_pending) {
      if (tables_->new_user_aborts == INT16_MAX) Raise(ErrorCode::kOverflow);
      ++tables_->new_user_aborts;
    }
    scan_->new_user_pending = Contains(line, kNewUser);
    if (scan_->login_pending) AddOne(&tables_->level_calls[0]);
    scan_->login_pending = !Contains(line, kOff);
    scan_->current_level = 0;
    scan_->security_counted = false;
  }

  void SeparatorLine() {
    scan_->security_counted = false;
    if (scan_->login_pending) AddOne(&tables_->level_calls[0]);
    scan_->login_pending = false;
  }

  void MinutesLine(std::string_view line) {
    // A marker shorter than the minutes position can leave no minutes text.
    if (line.size() < kMinutesPosition - 1) Raise(ErrorCode::kIllegalFunctionCall);
    double value = FastNumericValue(line.substr(kMinutesPosition - 1));
    if (!(std::abs(value) <= FLT_MAX)) Raise(ErrorCode::kOverflow);
    double minutes = static_cast<double>(static_cast<float>(value));
    int32_t& slot = tables_->level_minutes[static_cast<size_t>(scan_->current_level)];
    slot = ToInt32(static_cast<double>(slot) + minutes);
  }

  void SecurityLine(std::string_view line) {
    double value = FastNumericValue(Piece(line, kLevelPosition, kLevelLength));
    int16_t level = static_cast<int16_t>(ToInt32(std::clamp(value, 0.0, 255.0)));
    AddOne(&tables_->level_calls[static_cast<size_t>(level)]);
    scan_->current_level = level;
    scan_->security_counted = true;
    scan_->new_user_pending = false;
    scan_->login_pending = false;
  }

  Prefix marker_;
  Prefix security_;
  double hist_last_stamp_;
  ScanState* scan_;
  LevelTables* tables_;
  ProgressForm form_ = ProgressForm::kNone;  // the screen is cleared for each log
};

}  // namespace

void ScanCallerLog(ByteSource* log, std::string_view minutes_marker, double hist_last_stamp,
                   ScanState* scan, LevelTables* tables, ProgressObserver* progress) {
  Scanner scanner(minutes_marker, hist_last_stamp, scan, tables);
  LineReader reader(log);
  std::string_view line;
  uint32_t until_report = kProgressInterval;
  while (reader.ReadLine(&line)) {
    scanner.Line(line);
    if (--until_report == 0) {
      until_report = kProgressInterval;
      if (progress != nullptr && scanner.form() != ProgressForm::kNone) {
        progress->ShowProgress(scanner.form(), scan->first_text, scan->last_text);
      }
    }
  }
  if (progress != nullptr && scanner.form() != ProgressForm::kNone) {
    progress->ShowProgress(scanner.form(), scan->first_text, scan->last_text);
  }
}

}  // namespace tierlog
