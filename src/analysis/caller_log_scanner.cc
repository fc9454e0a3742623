// The caller-log scanner: classifies each line by fixed-position compares and
// drives the per-call state (Idle, Open, Counted).
#include "analysis/caller_log_scanner.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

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

uint64_t Load64(const char* p) {
  uint64_t value;
  std::memcpy(&value, p, 8);
  return value;
}

// The eight bytes of `text` (at most eight characters, padded with NULs)
// as Load64 would read them, and a mask of the bytes that count.
uint64_t Head(std::string_view text) {
  char bytes[8] = {};
  text.copy(bytes, 8);
  return Load64(bytes);
}
uint64_t HeadMask(size_t length) {
  char bytes[8] = {};
  for (size_t i = 0; i < length && i < 8; ++i) bytes[i] = '\xff';
  return Load64(bytes);
}

// Sets bytes 0xff where the byte of `x` is not an ASCII digit, 0 where it
// is; every byte of `x` must come from the text.
uint64_t NonDigitBytes(uint64_t x) {
  const uint64_t t = x ^ 0x3030303030303030u;  // digits become 0 to 9
  // A byte above 9 sets its top bit in t + 0x76; one of 0x80 or more has it
  // set already. A carry into the next byte can only set bits there, so a
  // digit may be taken for a non-digit (the slow path is then taken) but
  // never the other way round.
  return ((t + 0x7676767676767676u) | t) & 0x8080808080808080u;
}

// YYMMDDHHMM of a dated line: positions 7-8, 1-2, 4-5, 11-12 and 14-15.
double CallStamp(std::string_view line) {
  if (std::endian::native == std::endian::little && line.size() >= 16) {
    // "MM-DD-YY" and " (HH:MM)": the digit bytes of each word, and
    // 10 * byte + next byte, which gives each two-digit pair at its first
    // byte (every byte at most 9, so no carries).
    constexpr uint64_t kDateDigits = 0xffff00ffff00ffffu;  // bytes 0,1,3,4,6,7
    constexpr uint64_t kTimeDigits = 0x00ffff00ffff0000u;  // bytes 2,3,5,6
    const uint64_t date = Load64(line.data());
    const uint64_t time = Load64(line.data() + 8);
    if (((NonDigitBytes(date) & kDateDigits) | (NonDigitBytes(time) & kTimeDigits)) == 0) {
      const uint64_t d = (date ^ 0x3030303030303030u) & kDateDigits;
      const uint64_t t = (time ^ 0x3030303030303030u) & kTimeDigits;
      const uint64_t dp = d * 10 + (d >> 8);
      const uint64_t tp = t * 10 + (t >> 8);
      const int64_t month = static_cast<int64_t>(dp & 0xff);
      const int64_t day = static_cast<int64_t>((dp >> 24) & 0xff);
      const int64_t year = static_cast<int64_t>((dp >> 48) & 0xff);
      const int64_t hour = static_cast<int64_t>((tp >> 16) & 0xff);
      const int64_t minute = static_cast<int64_t>((tp >> 40) & 0xff);
      return static_cast<double>(year * 100000000 + month * 1000000 + day * 10000 + hour * 100 +
                                 minute);
    }
  }
  char joined[10];
  size_t size = 0;
  for (size_t position : {7u, 1u, 4u, 11u, 14u}) {
    for (char c : Piece(line, position, 2)) joined[size++] = c;
  }
  return FastNumericValue(std::string_view(joined, size));
}

// A line-start test on words of eight characters: the first word alone
// rejects almost every line; markers of up to 24 characters need no call.
// Lines of at least eight characters only; loads may reach 24 bytes from
// the line's start, which the line reader keeps readable.
class Prefix {
 public:
  explicit Prefix(std::string_view text) : text_(text) {
    for (size_t w = 0; w < kWords; ++w) {
      std::string_view part = w * 8 < text.size() ? text.substr(w * 8, 8) : std::string_view();
      words_[w] = Head(part);
      masks_[w] = HeadMask(part.size());
    }
  }

  bool Matches(const char* line, size_t size) const {
    static_assert(LineReader::kReadableSlack >= 8 * kWords);
    if ((Load64(line) & masks_[0]) != words_[0] || size < text_.size()) return false;
    if (text_.size() > 8 * kWords) return std::memcmp(line, text_.data(), text_.size()) == 0;
    return (Load64(line + 8) & masks_[1]) == words_[1] &&
           (Load64(line + 16) & masks_[2]) == words_[2];
  }
  // Any line.
  bool MatchesShort(std::string_view line) const { return line.starts_with(text_); }

 private:
  static constexpr size_t kWords = 3;
  std::string_view text_;
  uint64_t words_[kWords];
  uint64_t masks_[kWords];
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

struct Words {
  bool new_user = false;
  bool off = false;
};

// Whether a dated line holds "NEW USER" and "Off", in one pass over it.
// Candidates are the positions of "NE" and "Of", found sixteen at a time;
// only those are compared in full. Loads reach up to 16 bytes past the
// line's end, which the line reader keeps readable.
Words FindWords(std::string_view line) {
  static_assert(LineReader::kReadableSlack >= 16);
  Words found;
  const char* p = line.data();
  const size_t n = line.size();
  static_assert(kNewUser.size() == 8 && kOff.size() == 3);
  const uint64_t new_user = Load64(kNewUser.data());
  auto check = [&](size_t at) {
    if (p[at] == 'N') {
      if (at + 8 <= n && Load64(p + at) == new_user) found.new_user = true;
    } else if (at + 3 <= n && p[at + 2] == kOff[2]) {
      found.off = true;
    }
  };
#if defined(__SSE2__)
  const __m128i n_char = _mm_set1_epi8('N');
  const __m128i e_char = _mm_set1_epi8('E');
  const __m128i o_char = _mm_set1_epi8('O');
  const __m128i f_char = _mm_set1_epi8('f');
  for (size_t i = 0; i < n; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
    const __m128i hits =
        _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(a, n_char), _mm_cmpeq_epi8(b, e_char)),
                     _mm_and_si128(_mm_cmpeq_epi8(a, o_char), _mm_cmpeq_epi8(b, f_char)));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
    while (mask != 0) {
      const size_t at = i + static_cast<size_t>(__builtin_ctz(mask));
      mask &= mask - 1;
      if (at + 1 < n) check(at);
    }
  }
#else
  for (size_t at = 0; at + 1 < n; ++at) {
    if ((p[at] == 'N' && p[at + 1] == 'E') || (p[at] == 'O' && p[at + 1] == 'f')) check(at);
  }
#endif
  return found;
}

class Scanner {
 public:
  Scanner(std::string_view minutes_marker, double hist_last_stamp, ScanState* scan,
          LevelTables* tables)
      : marker_(minutes_marker),
        security_(kSecurityMarker),
        hist_last_stamp_(hist_last_stamp),
        scan_(scan),
        tables_(tables),
        floor_(hist_last_stamp > 0 ? kBelowAnyStamp : scan->last_stamp),
        skipping_(hist_last_stamp >= (hist_last_stamp > 0 ? scan->log_stamp : scan->last_stamp)) {}

  // Leaves the largest stamp of this log in the scan state, when the log had
  // a dated line; else the previous log's stays.
  void Finish() const {
    if (log_max_ != kBelowAnyStamp) scan_->log_stamp = log_max_;
  }

  ProgressForm form() const { return form_; }

  // The steps for one line, in their order; a line may be of several kinds.
  void Line(std::string_view line) {
    const char* p = line.data();
    const size_t n = line.size();
    const bool dated = n >= 3 && p[2] == '-';
    if (dated) {
      const double stamp = TakeStamp(line);
      log_max_ = std::max(log_max_, stamp);
      // Within a log the stamp only grows: once a line is counted, all later
      // lines of the log are.
      skipping_ = hist_last_stamp_ >= std::max(floor_, log_max_);
    }
    if (skipping_) {
      form_ = ProgressForm::kPassing;
      return;
    }
    if (dated) DatedLine(line);
    if (n >= 8) {
      if (p[0] == '*') SeparatorLine();
      if (marker_.Matches(p, n)) MinutesLine(line);
      if (security_.Matches(p, n) && !scan_->security_counted) SecurityLine(line);
    } else {
      if (n >= 1 && p[0] == '*') SeparatorLine();
      if (marker_.MatchesShort(line)) MinutesLine(line);
    }
  }

 private:
  // Tracks the run's first and last call; gives the line's CallStamp.
  double TakeStamp(std::string_view line) {
    double stamp = CallStamp(line);
    if (stamp < scan_->first_stamp) {
      scan_->first_text.Assign(line.substr(0, StampText::kLength));
      scan_->first_stamp = stamp;
    }
    if (stamp > scan_->last_stamp) {
      scan_->last_text.Assign(line.substr(0, StampText::kLength));
      scan_->last_stamp = stamp;
    }
    return stamp;
  }

  void DatedLine(std::string_view line) {
    form_ = ProgressForm::kCounting;
    if (scan_->new_user_pending) {
      if (tables_->new_user_aborts == INT16_MAX) Raise(ErrorCode::kOverflow);
      ++tables_->new_user_aborts;
    }
    const Words words = FindWords(line);
    scan_->new_user_pending = words.new_user;
    if (scan_->login_pending) AddOne(&tables_->level_calls[0]);
    scan_->login_pending = !words.off;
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
  static constexpr double kBelowAnyStamp = -std::numeric_limits<double>::infinity();
  // Lines are judged by the larger of floor_ and log_max_, the largest stamp
  // of this log's dated lines so far. With history data floor_ is below any
  // stamp, so that each log is judged by its own calls and those of other
  // nodes that interleave in time with the calls already held still count.
  // Without, nothing is held: floor_ is the run's largest stamp before this
  // log, so that the run's largest stamp decides and every line after the
  // run's first call counts.
  double floor_;
  double log_max_ = kBelowAnyStamp;
  bool skipping_;                            // lines are passed over: the history holds them
  ProgressForm form_ = ProgressForm::kNone;  // the screen is cleared for each log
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

void ScanCallerLog(ByteSource* log, std::string_view minutes_marker, double hist_last_stamp,
                   ScanState* scan, LevelTables* tables, ProgressObserver* progress) {
  Scanner scanner(minutes_marker, hist_last_stamp, scan, tables);
  ReportingSource source(log, &scanner, scan, progress);
  LineReader reader(&source);
  int64_t handled = 0;  // lines whose steps are all done
  try {
    reader.ForEachLine([&scanner, &handled](std::string_view line) {
      scanner.Line(line);
      ++handled;
    });
  } catch (...) {
    // Whether a line's steps or the read of the next line failed, it is the
    // line after the last one handled. The row is left as that line left it.
    scan->error_line = handled + 1;
    scanner.Finish();
    Report(progress, scanner.form(), *scan);
    throw;
  }
  scanner.Finish();
  Report(progress, scanner.form(), *scan);
}

}  // namespace tierlog
