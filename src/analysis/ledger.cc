// The ledger's rows: written, read back and judged against the history.
#include "analysis/ledger.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <memory>
#include <system_error>

#include "common/csv.h"

namespace tierlog {
namespace {

constexpr size_t kFields = 9;
enum Field {
  kDay,
  kLevel,
  kCalls,
  kMinutes,
  kNewUserAborts,
  kFromStamp,
  kToStamp,
  kRunStamp,
  kLogsRead
};

// A whole number of digits, with a "-" in front where `signed_value`,
// within the 32-bit range; nullopt for any other text.
std::optional<int32_t> WholeField(std::string_view text, bool signed_value) {
  const bool negative = signed_value && text.starts_with('-');
  if (negative) text.remove_prefix(1);
  if (text.empty() || text.size() > 10) return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (negative) value = -value;
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int32_t>(value);
}

std::optional<double> StampFromField(std::string_view text) {
  double value = 0;
  const std::from_chars_result read =
      std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || read.ec != std::errc() || read.ptr != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// The names of an end row's field of logs read, a record of their own
// (empty: none); nullopt where it is not one, or a name in it is empty,
// which no run writes.
std::optional<std::vector<std::string>> LogsReadFromField(std::string_view field) {
  std::vector<std::string> names;
  if (field.empty()) return names;
  const std::string record = std::string(field) + "\r\n";
  std::optional<CsvRead> read = ReadCsvRecord(record);
  if (!read || read->length != record.size()) return std::nullopt;
  for (std::string& name : read->fields) {
    if (name.empty()) return std::nullopt;
    names.push_back(std::move(name));
  }
  return names;
}

// The field of `names`: each a field of a record of their own.
std::string LogsReadField(const std::vector<std::string>& names) {
  std::string record;
  for (size_t i = 0; i < names.size(); ++i) AppendCsvField(names[i], i == 0, &record);
  return record;
}

// The fields of a row, views into the ledger's bytes (or, for a record with
// quotes, which no run writes, into its own strings).
using Fields = std::vector<std::string_view>;

// The mask of the fields that hold text.
unsigned FilledFields(const Fields& fields) {
  unsigned mask = 0;
  for (size_t i = 0; i < fields.size(); ++i) mask |= unsigned{!fields[i].empty()} << i;
  return mask;
}

constexpr unsigned Mask(std::initializer_list<Field> filled) {
  unsigned mask = 0;
  for (Field f : filled) mask |= 1u << f;
  return mask;
}

// The record at `at` of `bytes` split into *fields: at its commas where it
// holds no quote (the form every run writes), else by the rules of quoted
// fields into *quoted. Its length with its CR LF; 0 where no whole record
// stands there.
size_t SplitRecord(std::string_view bytes, size_t at, Fields* fields,
                   std::vector<std::string>* quoted) {
  fields->clear();
  const size_t end = bytes.find("\r\n", at);
  if (end == std::string_view::npos) return 0;
  const std::string_view line = bytes.substr(at, end - at);
  if (line.find_first_of("\"\r\n") == std::string_view::npos) {
    for (size_t from = 0;;) {
      const size_t comma = line.find(',', from);
      fields->push_back(line.substr(from, comma - from));
      if (comma == std::string_view::npos) break;
      from = comma + 1;
    }
    return line.size() + 2;
  }
  std::optional<CsvRead> record = ReadCsvRecord(bytes.substr(at));
  if (!record) return 0;
  *quoted = std::move(record->fields);
  for (const std::string& field : *quoted) fields->push_back(field);
  return record->length;
}

// One row read: of a day (its level, or its new users' aborted log-ins), or
// the end of a block.
struct Row {
  enum Kind { kLevelRow, kNewUserRow, kEndRow } kind = kLevelRow;
  CallDay day = kUndatedDay;
  LevelCount count;
  int32_t new_user_aborts = 0;
  LedgerBlock end;  // kEndRow: its stamps
};

// The row of `fields`, or what is wrong with them in *fault.
std::optional<Row> ReadRow(const Fields& fields, std::string* fault) {
  if (fields.size() != kFields) {
    *fault = std::to_string(fields.size()) + " fields where a row has " + std::to_string(kFields);
    return std::nullopt;
  }
  Row row;
  const unsigned filled = FilledFields(fields);
  if ((filled & ~Mask({kLogsRead})) == Mask({kFromStamp, kToStamp, kRunStamp})) {
    std::optional<double> from = StampFromField(fields[kFromStamp]);
    std::optional<double> to = StampFromField(fields[kToStamp]);
    std::optional<double> run = StampFromField(fields[kRunStamp]);
    if (!from || !to || !run) {
      *fault = "an end row whose stamps are not numbers";
      return std::nullopt;
    }
    std::optional<std::vector<std::string>> logs = LogsReadFromField(fields[kLogsRead]);
    if (!logs) {
      *fault = "an end row whose logs read are not names separated by commas";
      return std::nullopt;
    }
    row.kind = Row::kEndRow;
    row.end.from_stamp = *from;
    row.end.to_stamp = *to;
    row.end.run_stamp = *run;
    row.end.logs_read = std::move(*logs);
    return row;
  }
  const std::optional<CallDay> day = DayFromText(fields[kDay]);
  if (!day) {
    *fault = "the day \"" + std::string(fields[kDay]) + "\", which is no MM-DD-YY";
    return std::nullopt;
  }
  row.day = *day;
  if (filled == Mask({kDay, kNewUserAborts})) {
    std::optional<int32_t> aborts = WholeField(fields[kNewUserAborts], false);
    if (!aborts) {
      *fault = "new user aborts that are no count";
      return std::nullopt;
    }
    row.kind = Row::kNewUserRow;
    row.new_user_aborts = *aborts;
    return row;
  }
  if (filled == Mask({kDay, kLevel, kCalls, kMinutes})) {
    std::optional<int32_t> level = WholeField(fields[kLevel], false);
    std::optional<int32_t> calls = WholeField(fields[kCalls], false);
    std::optional<int32_t> minutes = WholeField(fields[kMinutes], true);
    if (!level || *level > 255 || !calls || !minutes) {
      *fault = "a level, calls or minutes that are out of their range or no numbers";
      return std::nullopt;
    }
    row.count = {static_cast<int16_t>(*level), *calls, *minutes};
    return row;
  }
  *fault = "a row with its fields in the wrong columns";
  return std::nullopt;
}

// The day of the row read before, which the rows after it mostly share: its
// eight bytes and its value.
struct KnownDay {
  uint64_t text = 0;
  bool known = false;
  CallDay day = kUndatedDay;
};

// Reads the row at `at` of `bytes` where it is a day's row in the form runs
// write (no quotes, numbers of at most nine digits and a level of at most
// three, none of which can leave its range) into *row: its length with its
// CR LF. 0 for any other text, which SplitRecord and ReadRow then read by
// the rules of every row: this is the short way for the rows of decades of
// days, and reads no row otherwise than they do.
size_t ReadWrittenDayRow(std::string_view bytes, size_t at, KnownDay* known, Row* row) {
  const char* const begin = bytes.data() + at;
  const char* const end = bytes.data() + bytes.size();
  const char* p = begin;
  constexpr size_t kDayLength = 8;
  if (static_cast<size_t>(end - p) < kDayLength + 1 || p[kDayLength] != ',') return 0;
  uint64_t day_text = 0;
  static_assert(sizeof day_text == kDayLength);
  std::memcpy(&day_text, p, kDayLength);
  if (!known->known || day_text != known->text) {
    const std::optional<CallDay> day = DayFromText(std::string_view(p, kDayLength));
    if (!day) return 0;
    *known = {.text = day_text, .known = true, .day = *day};
  }
  p += kDayLength + 1;
  // 1 to `most` digits, their value in *value.
  const auto number = [&p, end](ptrdiff_t most, int32_t* value) {
    const char* const first = p;
    int32_t read = 0;
    while (p < end && p - first < most && *p >= '0' && *p <= '9') read = read * 10 + (*p++ - '0');
    *value = read;
    return p > first;
  };
  // The characters of `text`, compared one by one: a few at most.
  const auto then = [&p, end]<size_t kSize>(const char(&text)[kSize]) {
    constexpr size_t kLength = kSize - 1;
    if (static_cast<size_t>(end - p) < kLength) return false;
    for (size_t i = 0; i < kLength; ++i) {
      if (p[i] != text[i]) return false;
    }
    p += kLength;
    return true;
  };
  constexpr ptrdiff_t kMostDigits = 9;  // below 2^31 whatever they are
  if (then(",,,")) {
    int32_t aborts = 0;
    if (!number(kMostDigits, &aborts) || !then(",,,,\r\n")) return 0;
    row->kind = Row::kNewUserRow;
    row->new_user_aborts = aborts;
  } else {
    int32_t level = 0;
    int32_t calls = 0;
    int32_t minutes = 0;
    if (!number(3, &level) || level > 255 || !then(",") || !number(kMostDigits, &calls) ||
        !then(",")) {
      return 0;
    }
    const bool negative = then("-");
    if (!number(kMostDigits, &minutes) || !then(",,,,,\r\n")) return 0;
    row->kind = Row::kLevelRow;
    row->count = {static_cast<int16_t>(level), calls, negative ? -minutes : minutes};
  }
  row->day = known->day;
  return static_cast<size_t>(p - begin);
}

// Reads the row at `at` of `bytes` into *row, the short way where it is a
// day's row as runs write it (unless `rules_only`), else by the rules of
// every row; its length with its CR LF. 0 where no whole record stands
// there or it is no row, what is wrong in *fault.
size_t ReadRowAt(std::string_view bytes, size_t at, bool rules_only, KnownDay* known, Row* row,
                 std::string* fault) {
  if (!rules_only) {
    if (const size_t length = ReadWrittenDayRow(bytes, at, known, row)) return length;
  }
  Fields fields;
  std::vector<std::string> quoted;
  const size_t length = SplitRecord(bytes, at, &fields, &quoted);
  if (length == 0) {
    *fault = "a line cut short, or not comma-separated values";
    return 0;
  }
  std::optional<Row> read = ReadRow(fields, fault);
  if (!read) return 0;
  *row = std::move(*read);
  return length;
}

// The most characters of a day's row: the day, three numbers of at most
// eleven characters, the commas and the CR LF.
constexpr size_t kMostDayRow = 8 + 3 * (1 + 11) + 5 + 2;

// Writes `value` in decimal at `at`, a "-" in front where it is negative:
// at most eleven characters. Returns the end of what it wrote.
char* PutNumber(int32_t value, char* at) {
  constexpr size_t kMostCharacters = 11;  // "-2147483648"
  return std::to_chars(at, at + kMostCharacters, value).ptr;
}

char* PutText(std::string_view text, char* at) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

}  // namespace

bool SameLogName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const auto fold = [](char c) {
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    return c == '/' ? '\\' : c;
  };
  for (size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

bool LogsReadHold(const std::vector<std::string>& list, std::string_view name) {
  return std::any_of(list.begin(), list.end(),
                     [name](const std::string& held) { return SameLogName(held, name); });
}

void AddLogsRead(const std::vector<std::string>& read, std::vector<std::string>* list) {
  for (const std::string& name : read) {
    if (!LogsReadHold(*list, name)) list->push_back(name);
  }
}

std::string LedgerName(std::string_view history_name) {
  const size_t component = history_name.find_last_of("/\\") + 1;  // 0 where there is none
  const std::string_view last = history_name.substr(component);
  const size_t dot = last.rfind('.');
  std::string name(history_name.substr(
      0, dot == std::string_view::npos ? history_name.size() : component + dot));
  bool lower = false;
  bool upper = false;
  for (char c : last) {
    lower = lower || (c >= 'a' && c <= 'z');
    upper = upper || (c >= 'A' && c <= 'Z');
  }
  lower = lower && !upper;
  return name + (lower ? ".ldg" : ".LDG");
}

void AppendDayRows(const DayCounts& day, std::string* text) {
  // Days and numbers only, none of which a CSV field quotes: the rows made
  // in place at the text's end, as a run from no history writes a row for
  // every level of every day of decades.
  const size_t start = text->size();
  text->resize(start + (day.levels.size() + 1) * kMostDayRow);
  char* const first = text->data() + start;
  char* at = first;
  char day_text[8];
  const std::string day_string = DayText(day.day);
  std::memcpy(day_text, day_string.data(), sizeof day_text);
  for (const LevelCount& count : day.levels) {
    std::memcpy(at, day_text, sizeof day_text);
    at[8] = ',';
    at = PutNumber(count.level, at + 9);
    *at++ = ',';
    at = PutNumber(count.calls, at);
    *at++ = ',';
    at = PutNumber(count.minutes, at);
    at = PutText(",,,,,\r\n", at);
  }
  if (day.new_user_aborts != 0) {
    std::memcpy(at, day_text, sizeof day_text);
    at = PutText(",,,,", at + 8);
    at = PutNumber(day.new_user_aborts, at);
    at = PutText(",,,,\r\n", at);
  }
  text->resize(start + static_cast<size_t>(at - first));
}

std::string LedgerEndRow(const LedgerBlock& block) {
  return CsvRecord({"", "", "", "", "", CsvNumber(block.from_stamp), CsvNumber(block.to_stamp),
                    CsvNumber(block.run_stamp), LogsReadField(block.logs_read)});
}

std::string LedgerBlockText(const LedgerBlock& block) {
  std::string text;
  for (const DayCounts& day : block.days) AppendDayRows(day, &text);
  return text + LedgerEndRow(block);
}

namespace {

LedgerContents ReadLedgerRows(std::string_view bytes, bool rules_only) {
  LedgerContents contents;
  if (bytes.empty()) return contents;
  LedgerContents::Rest rest;
  int64_t line = 1;
  size_t at = 0;
  if (bytes.starts_with(kLedgerHeader)) {
    contents.header_length = kLedgerHeader.size();
    at = contents.header_length;
    ++line;
  } else {
    rest.fault = "the first line is not the ledger's header";
  }
  LedgerBlock block;
  size_t whole = at;  // the end of the last whole block
  int64_t whole_line = line;
  KnownDay known;
  Row row;
  while (rest.fault.empty() && at < bytes.size()) {
    const size_t length = ReadRowAt(bytes, at, rules_only, &known, &row, &rest.fault);
    if (length == 0) break;
    at += length;
    ++line;
    switch (row.kind) {
      case Row::kLevelRow:
      case Row::kNewUserRow:
        if (block.days.empty() || block.days.back().day != row.day) {
          block.days.push_back(DayCounts{.day = row.day, .levels = {}, .new_user_aborts = 0});
        }
        if (row.kind == Row::kLevelRow) {
          block.days.back().levels.push_back(row.count);
        } else if (__builtin_add_overflow(block.days.back().new_user_aborts, row.new_user_aborts,
                                          &block.days.back().new_user_aborts)) {
          // Rows of one day no run writes: a run writes a day's once.
          rest.fault = "new user aborts of a day beyond their range";
          --line;
          break;
        }
        break;
      case Row::kEndRow:
        block.from_stamp = row.end.from_stamp;
        block.to_stamp = row.end.to_stamp;
        block.run_stamp = row.end.run_stamp;
        block.logs_read = std::move(row.end.logs_read);
        contents.blocks.push_back(std::move(block));
        contents.block_ends.push_back(at);
        block = LedgerBlock();
        whole = at;
        whole_line = line;
        break;
    }
  }
  if (whole == bytes.size()) return contents;
  // Rows that no end row closes, or the line that breaks off.
  rest.line = rest.fault.empty() ? whole_line : line;
  if (rest.fault.empty()) rest.fault = "rows that no end row closes";
  // The last line of the rest, when it is whole, may be its block's end row.
  const std::string_view tail = bytes.substr(whole);
  if (tail.ends_with("\r\n")) {
    const size_t start =
        tail.size() >= 3 ? tail.rfind("\r\n", tail.size() - 3) : std::string_view::npos;
    const size_t from = start == std::string_view::npos ? 0 : start + 2;
    std::string ignored;
    if (ReadRowAt(tail, from, rules_only, &known, &row, &ignored) > 0 && row.kind == Row::kEndRow) {
      rest.to_stamp = row.end.to_stamp;
    }
  }
  contents.rest = rest;
  return contents;
}

}  // namespace

LedgerContents ReadLedger(std::string_view bytes) { return ReadLedgerRows(bytes, false); }

LedgerContents ReadLedgerByTheRules(std::string_view bytes) { return ReadLedgerRows(bytes, true); }

LedgerJudgement JudgeLedger(const LedgerContents& contents, double history_stamp) {
  LedgerJudgement judgement;
  // The stamps only grow from block to block; where they do not (an edit),
  // the last block reached is what counts, as a run that finds it last
  // takes the ledger as it stands without reading it whole.
  for (size_t b = contents.blocks.size(); b > 0; --b) {
    if (contents.blocks[b - 1].to_stamp <= history_stamp) {
      judgement.reached = b;
      break;
    }
  }
  judgement.kept_length =
      judgement.reached > 0 ? contents.block_ends[judgement.reached - 1] : contents.header_length;
  if (judgement.reached > 0) judgement.logs_read = contents.blocks[judgement.reached - 1].logs_read;
  const std::optional<LedgerContents::Rest>& rest = contents.rest;
  // A block cut short is the last run's, which the history has not reached;
  // one that it has reached was whole when the history moved on.
  if (rest && rest->to_stamp && *rest->to_stamp <= history_stamp) {
    judgement.damaged = true;
    judgement.logs_read.reset();
    judgement.line = rest->line;
    judgement.fault = rest->fault;
  }
  return judgement;
}

namespace {

// Reads up to `size` bytes of a file from `offset` into `into`: how many
// came, fewer at its end.
template <typename File>
size_t ReadUpTo(File* file, int64_t offset, char* into, size_t size) {
  size_t done = 0;
  while (done < size) {
    const size_t count =
        file->ReadAt(offset + static_cast<int64_t>(done), into + done, size - done);
    if (count == 0) break;
    done += count;
  }
  return done;
}

// `size` bytes of a file read at offsets from `offset`; fewer at its end.
template <typename File>
std::string BytesAt(File* file, int64_t offset, int64_t size) {
  std::string bytes(static_cast<size_t>(std::max<int64_t>(size, 0)), '\0');
  bytes.resize(ReadUpTo(file, offset, bytes.data(), bytes.size()));
  return bytes;
}

// Every byte of a file read at offsets.
template <typename File>
std::string AllBytes(File* file) {
  return BytesAt(file, 0, file->Length());
}

// Reads `size` bytes of a file from `offset` into `into`: false where it
// holds fewer.
template <typename File>
bool ReadWhole(File* file, int64_t offset, char* into, size_t size) {
  return ReadUpTo(file, offset, into, size) == size;
}

// The end of a ledger, read back from its end a piece at a time into one
// buffer; what has been looked at is let go, and its room serves the next
// piece (fresh memory for each piece costs more than its reads).
template <typename File>
class LedgerEnd {
 public:
  LedgerEnd(File* file, int64_t length) : file_(file), start_(length) {}

  // The bytes held, which end where the ledger ends or where the bytes let
  // go begin.
  std::string_view bytes() const { return bytes_; }
  // Whether they begin at the ledger's start.
  bool whole() const { return start_ == 0; }

  // Puts the piece before the bytes in front of them: how many bytes came,
  // 0 at the ledger's start or where it reads shorter than it was.
  size_t ReadBack() {
    const int64_t from = std::max<int64_t>(0, start_ - kPiece);
    const auto size = static_cast<size_t>(start_ - from);
    const size_t held = bytes_.size();
    bytes_.resize(held + size);
    std::memmove(&bytes_[size], bytes_.data(), held);
    if (size == 0 || !ReadWhole(file_, from, bytes_.data(), size)) return 0;
    start_ = from;
    return size;
  }
  // Lets go of the bytes from `length` on.
  void Keep(size_t length) { bytes_.resize(length); }

 private:
  static constexpr int64_t kPiece = 1 << 16;  // most blocks are a night's few rows
  File* file_;
  int64_t start_;  // the offset of bytes_ in the ledger
  std::string bytes_;
};

// Whether the line at `at` begins as an end row does: a block ends there.
bool BeginsAsEndRow(std::string_view bytes, size_t at) {
  constexpr size_t kCommas = 5;
  if (bytes.size() - at < kCommas) return false;
  for (size_t i = 0; i < kCommas; ++i) {
    if (bytes[at + i] != ',') return false;
  }
  return true;
}

// The logs read of a ledger's last block where the ledger is all the
// history's as far as a run looks: its header whole, its last line an end
// row whose To stamp the history has reached, and the block before it rows
// that runs write, back to the last line before them that begins as an end
// row does, or to the header. What every run finds that follows a good
// one, told without reading the blocks before; nullopt for anything else.
// The rows are read as the pieces come, back from the end, each piece's
// lines in order.
template <typename File>
std::optional<std::vector<std::string>> LastBlockReached(File* file, int64_t length,
                                                         double history_stamp) {
  if (BytesAt(file, 0, static_cast<int64_t>(kLedgerHeader.size())) != kLedgerHeader) {
    return std::nullopt;
  }
  LedgerEnd<File> end(file, length);
  // The last line, after the line end before it.
  size_t last = std::string_view::npos;
  while (last == std::string_view::npos) {
    if (end.ReadBack() == 0) return std::nullopt;
    const std::string_view bytes = end.bytes();
    if (bytes.size() >= 3) last = bytes.rfind("\r\n", bytes.size() - 3);
  }
  KnownDay known;
  Row row;
  std::string fault;
  const std::string_view bytes = end.bytes();
  if (!bytes.ends_with("\r\n") ||
      ReadRowAt(bytes, last + 2, false, &known, &row, &fault) != bytes.size() - last - 2 ||
      row.kind != Row::kEndRow || row.end.to_stamp > history_stamp) {
    return std::nullopt;
  }
  std::vector<std::string> logs_read = std::move(row.end.logs_read);
  // The lines before it, each piece's whole lines at a time (those from the
  // first line end on, or from the header's end), up to `checked`.
  size_t checked = last + 2;
  for (;;) {
    const std::string_view held = end.bytes();
    size_t first = kLedgerHeader.size();
    if (!end.whole()) {
      first = held.find("\r\n");
      first = first == std::string_view::npos || first + 2 > checked ? checked : first + 2;
    }
    bool found = false;  // a line that begins as an end row
    bool wrong = false;  // a row that no run writes since the last one
    for (size_t at = first; at < checked;) {
      size_t read = 0;
      if (BeginsAsEndRow(held, at)) {
        found = true;
        wrong = false;
      } else {
        read = ReadRowAt(held, at, false, &known, &row, &fault);
        if (read == 0 || row.kind == Row::kEndRow || at + read > checked) {
          wrong = true;
          read = 0;
        }
      }
      if (read == 0) read = held.substr(0, checked).find("\r\n", at) + 2 - at;
      at += read;
    }
    if (wrong) return std::nullopt;
    if (found || end.whole()) return logs_read;
    end.Keep(first);
    const size_t added = end.ReadBack();
    if (added == 0) return std::nullopt;
    checked = first + added;
  }
}

}  // namespace

std::optional<std::string> ReadLedgerFile(std::string_view name, FileSystem* files) {
  // Shared: a run may be appending to it.
  std::unique_ptr<InputFile> file = files->OpenForReading(name, ReadMode::kShared);
  if (file == nullptr) return std::nullopt;
  return AllBytes(file.get());
}

namespace {

// The judgement of the ledger open as `file` for a run that appends to it,
// as AppendLedgerBlock makes it: from its header and last block where they
// tell, else from all its bytes.
template <typename File>
LedgerJudgement JudgeForAppend(File* file, double history_stamp) {
  const int64_t length = file->Length();
  if (length > 0) {
    std::optional<std::vector<std::string>> logs_read =
        LastBlockReached(file, length, history_stamp);
    if (logs_read) {
      LedgerJudgement judged;
      judged.kept_length = static_cast<size_t>(length);
      judged.logs_read = std::move(logs_read);
      return judged;
    }
  }
  // A ledger begun anew, cut off, put back or damaged: read whole.
  return JudgeLedger(ReadLedger(AllBytes(file)), history_stamp);
}

}  // namespace

LedgerJudgement JudgeLedgerFile(std::string_view name, double history_stamp, FileSystem* files) {
  std::unique_ptr<InputFile> file = files->OpenForReading(name, ReadMode::kShared);
  if (file == nullptr) return LedgerJudgement();
  return JudgeForAppend(file.get(), history_stamp);
}

LedgerJudgement AppendLedgerBlock(std::string_view name, double history_stamp,
                                  const LedgerBlock& block, FileSystem* files) {
  LedgerAppend append(name, history_stamp, files);
  for (const DayCounts& day : block.days) append.AddDay(day);
  LedgerBlock end = block;
  end.days.clear();
  append.End(std::move(end));
  return append.judgement();
}

namespace {

// How much of a block's rows is made before it is written out: the pages of
// one small buffer, written over and over, cost less than those of a whole
// block of decades (some 1 MB), and as many writes as it makes cost little.
constexpr size_t kRowsPiece = 64 * 1024;

}  // namespace

LedgerAppend::LedgerAppend(std::string_view name, double history_stamp, FileSystem* files)
    : file_(files->OpenForAppending(name)), judged_(JudgeForAppend(file_.get(), history_stamp)) {
  if (judged_.damaged) {
    file_->Close();
    return;
  }
  text_.reserve(kRowsPiece + 1024);
  // The header only where the ledger holds not even that.
  if (judged_.kept_length == 0) text_ += kLedgerHeader;
}

LedgerAppend::~LedgerAppend() {
  // Rows of a block that did not all go out: a failed write took back its
  // own bytes, and a file it made and left empty; these are the pieces
  // before it.
  if (started_ && !written_) file_->CutBack(static_cast<int64_t>(judged_.kept_length));
}

void LedgerAppend::AddDay(const DayCounts& day) {
  if (judged_.damaged) return;
  AppendDayRows(day, &text_);
  if (text_.size() >= kRowsPiece) WriteOut();
}

void LedgerAppend::WriteOut() {
  if (!started_) {
    if (judged_.kept_length < static_cast<size_t>(file_->Length())) {
      file_->Truncate(static_cast<int64_t>(judged_.kept_length));
    }
    started_ = true;
  }
  file_->Append(text_);
  text_.clear();
}

void LedgerAppend::End(LedgerBlock end) {
  if (judged_.damaged) return;
  // The list of the logs read goes on from the last block kept.
  std::vector<std::string> logs_read = judged_.logs_read.value_or(std::vector<std::string>());
  AddLogsRead(end.logs_read, &logs_read);
  end.logs_read = std::move(logs_read);
  text_ += LedgerEndRow(end);
  WriteOut();
  written_ = true;
  // On the disk before the history moves on: a history never holds a run
  // whose block a power cut could take back from the ledger.
  file_->Sync();
  file_->Close();
}

}  // namespace tierlog
