// The caller-log scanner: classifies each line by fixed-position compares and
// drives the per-call state (Idle, Open, Counted).
#include "analysis/caller_log_scanner.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "analysis/dated_line_words.h"
#include "common/error.h"
#include "common/line_reader.h"
#include "common/numeric_value.h"
#include "common/rounding.h"

namespace tierlog {
namespace {

constexpr std::string_view kSecurityMarker = "      Caller Security:";
constexpr size_t kMinutesPosition = 20;  // minutes text starts here (1-based)
constexpr size_t kLevelPosition = 24;    // three characters of level (1-based)
constexpr size_t kLevelLength = 3;
constexpr double kBelowAnyStamp = -std::numeric_limits<double>::infinity();
constexpr LinePrefix kSecurityPrefix(kSecurityMarker);

// Characters `count` from 1-based `position`, shorter or empty past the end.
std::string_view FieldAt(std::string_view line, size_t position, size_t count) {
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

// CallStamp: the numeric value of positions 7-8, 1-2, 4-5, 11-12 and 14-15
// joined. Out of line: the common form is worked out in CallStamp.
__attribute__((noinline)) double JoinedStamp(PaddedView line) {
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

// The minutes of a minutes line (already known to be at least 19 bytes)
// added to `slot`. Whole minutes in the common form are added as they are.
__attribute__((always_inline)) inline int32_t AddMinutes(int32_t slot, std::string_view line) {
  const std::string_view text = line.substr(kMinutesPosition - 1);
  const int32_t whole = CommonWholeNumber(text);
  return whole >= 0 ? Add(slot, whole) : AddMinutesText(slot, text);
}

// A security level from the numeric value of its field.
__attribute__((noinline)) int16_t LevelFromText(std::string_view field) {
  return static_cast<int16_t>(ToInt32(std::clamp(NumericValue(field), 0.0, 255.0)));
}

// The level of a security line: positions 24-26, 0 to 255.
__attribute__((always_inline)) inline int16_t SecurityLevel(std::string_view line) {
  const std::string_view field = FieldAt(line, kLevelPosition, kLevelLength);
  const int32_t whole = CommonWholeNumber(field);
  return whole >= 0 ? static_cast<int16_t>(std::min(whole, 255)) : LevelFromText(field);
}

__attribute__((always_inline)) inline void AddOne(int32_t* count) { *count = Add(*count, 1); }

__attribute__((always_inline)) inline void AddNewUserAbort(LevelTables* tables) {
  if (tables->new_user_aborts == INT16_MAX) RaiseOverflow();
  ++tables->new_user_aborts;
}

// What the lines change besides the tables. A block's lines work on a copy
// held in locals, which the compiler keeps in registers, and the copy is
// stored back once the block's lines are done.
struct LineState {
  double first_stamp;
  double last_stamp;
  double log_max;   // the largest stamp of this log's dated lines so far
  int64_t handled;  // lines of this log whose steps are all done
  int16_t current_level;
  bool security_counted;
  bool login_pending;
  bool new_user_pending;
  bool skipping;  // lines are passed over: the history holds them
  ProgressForm form;
};

// What the steps of the lines read and never change while a log is read.
struct LineRules {
  LinePrefix marker;
  double hist_last_stamp;
  ScanState* scan;  // for FirstText and LastText
  LevelTables* tables;
  DatedWordSearch find_dated_words;
};

// Whether lines are passed over because the history holds them: while
// `hist_last_stamp` is not below the stamp they are judged by. With history
// data (`hist_last_stamp` above 0) that is `log_stamp`, the largest stamp of
// this log so far, so that each log is judged by its own calls and those of
// other nodes that interleave in time with the calls already held still
// count. Without, nothing is held: `run_stamp`, the run's largest stamp so
// far, decides, and every line after the run's first call counts.
bool PassedOverForHistory(double hist_last_stamp, double log_stamp, double run_stamp) {
  return hist_last_stamp >= (hist_last_stamp > 0 ? log_stamp : run_stamp);
}

// For a dated line: its stamp, the run's first and last call, and this
// log's largest stamp.
__attribute__((always_inline)) inline void TakeStamp(const LineRules& r, PaddedView line,
                                                     LineState& s) {
  const double stamp = CallStamp(line);
  if (stamp < s.first_stamp) {
    TakeStampText(line, &r.scan->first_text);
    s.first_stamp = stamp;
  }
  if (stamp > s.last_stamp) {
    TakeStampText(line, &r.scan->last_text);
    s.last_stamp = stamp;
  }
  s.log_max = std::max(s.log_max, stamp);
}

// Whether a line is a dated line. The bytes of a line's fixed positions may
// be read before its length is tested: a view has slack after its end.
bool IsDated(PaddedView line) { return line.data()[2] == '-' && line.size() >= 3; }

// The steps for a line that is counted, in their order; a line may be of
// several kinds. Inlined into the loop over a block's lines, so that `s` and
// the rules stay in registers.
__attribute__((always_inline)) inline void CountLine(const LineRules& r, PaddedView line,
                                                     bool dated, LineState& s) {
  const char* p = line.data();
  const size_t n = line.size();
  if (dated) {
    s.form = ProgressForm::kCounting;
    if (s.new_user_pending) AddNewUserAbort(r.tables);
    const DatedWords words = r.find_dated_words(line);
    s.new_user_pending = words.new_user;
    if (s.login_pending) AddOne(&r.tables->level_calls[0]);
    s.login_pending = !words.off;
    s.current_level = 0;
    s.security_counted = false;
  }
  if (p[0] == '*' && n >= 1) {
    s.security_counted = false;
    if (s.login_pending) AddOne(&r.tables->level_calls[0]);
    s.login_pending = false;
  }
  if (r.marker.Matches(line)) {
    // A marker shorter than the minutes position can leave no minutes text.
    if (n < kMinutesPosition - 1) Raise(ErrorCode::kIllegalFunctionCall);
    int32_t& slot = r.tables->level_minutes[static_cast<size_t>(s.current_level)];
    slot = AddMinutes(slot, line.view());
  }
  if (!s.security_counted && kSecurityPrefix.Matches(line)) {
    const int16_t level = SecurityLevel(line.view());
    AddOne(&r.tables->level_calls[static_cast<size_t>(level)]);
    s.current_level = level;
    s.security_counted = true;
    s.new_user_pending = false;
    s.login_pending = false;
  }
}

class Scanner {
 public:
  Scanner(std::string_view minutes_marker, double hist_last_stamp, ScanState* scan,
          LevelTables* tables, const ByteKernels& kernels)
      : rules_{LinePrefix(minutes_marker), hist_last_stamp, scan, tables,
               DatedWordSearchFor(kernels.set)},
        state_{scan->first_stamp,
               scan->last_stamp,
               kBelowAnyStamp,
               0,
               scan->current_level,
               scan->security_counted,
               scan->login_pending,
               scan->new_user_pending,
               PassedOverForHistory(hist_last_stamp, scan->log_stamp, scan->last_stamp),
               ProgressForm::kNone} {}

  // The steps for every line of the block, on copies of the rules, the
  // state and the block in locals; the state is stored back once.
  __attribute__((always_inline)) void Block(LineBlock& block) {
    const LineRules rules = rules_;
    LineState s = state_;
    LineBlock lines = block;
    try {
      PaddedView line;
      // Lines are passed over while the history holds the calls of the log
      // so far. Before the log's first dated line the previous
      // log's verdict holds; after it the log's largest stamp only grows, so
      // that once a line of it is counted every later line is, and the loop
      // below leaves the test out.
      bool more = true;
      while (s.skipping || s.log_max == kBelowAnyStamp) {
        more = lines.Next(&line);
        if (!more) break;
        const bool dated = IsDated(line);
        if (dated) {
          TakeStamp(rules, line, s);
          s.skipping = PassedOverForHistory(rules.hist_last_stamp, s.log_max, s.last_stamp);
        }
        if (s.skipping) {
          s.form = ProgressForm::kPassing;
        } else {
          CountLine(rules, line, dated, s);
        }
        ++s.handled;
      }
      while (more && lines.Next(&line)) {
        const bool dated = IsDated(line);
        if (dated) TakeStamp(rules, line, s);
        CountLine(rules, line, dated, s);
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
  // a dated line; else the previous log's stays.
  void Finish() const {
    if (state_.log_max != kBelowAnyStamp) rules_.scan->log_stamp = state_.log_max;
  }

  ProgressForm form() const { return state_.form; }
  int64_t handled() const { return state_.handled; }

 private:
  void Store(const LineState& s) {
    state_ = s;
    ScanState* scan = rules_.scan;
    scan->first_stamp = s.first_stamp;
    scan->last_stamp = s.last_stamp;
    scan->current_level = s.current_level;
    scan->security_counted = s.security_counted;
    scan->login_pending = s.login_pending;
    scan->new_user_pending = s.new_user_pending;
  }

  const LineRules rules_;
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

void ScanCallerLog(ByteSource* log, std::string_view minutes_marker, double hist_last_stamp,
                   ScanState* scan, LevelTables* tables, ProgressObserver* progress,
                   const ByteKernels& kernels) {
  Scanner scanner(minutes_marker, hist_last_stamp, scan, tables, kernels);
  ReportingSource source(log, &scanner, scan, progress);
  LineReader reader(&source, LineReader::kDefaultBufferSize, kernels);
  try {
    reader.ForEachBlock([&scanner](LineBlock& block) { scanner.Block(block); });
  } catch (...) {
    // Whether a line's steps or the read of the next line failed, it is the
    // line after the last one handled. The row is left as that line left it.
    scan->error_line = scanner.handled() + 1;
    scanner.Finish();
    Report(progress, scanner.form(), *scan);
    throw;
  }
  scanner.Finish();
  Report(progress, scanner.form(), *scan);
}

}  // namespace tierlog
