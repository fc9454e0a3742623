// The scan of a log in chunks against the scanner of a whole log: for every
// place the seams can fall on small logs, the same tables, scan state,
// progress row, error and line-end note, with the chunks that cannot give
// them declining for the reasons that call for it and read in order.
#include "analysis/log_file_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <new>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/caller_log_scanner.h"
#include "analysis/chunk_threads.h"
#include "analysis/day_tally.h"
#include "analysis/log_chunks.h"
#include "common/byte_stream.h"
#include "common/error.h"
#include "support/caller_log.h"
#include "support/reference_models.h"
#include "support/scoped_temp_dir.h"
#include "support/system_files.h"
#include "support/text_log_file.h"

namespace tierlog {
namespace {

using test::DatedLine;
using test::kSeparatorLine;
using test::MinutesLine;
using test::SecurityLine;
using test::TextLogFile;

constexpr std::string_view kMarker = "      Minutes Used:";

// The progress row as the last report left it.
struct Row {
  ProgressForm form = ProgressForm::kNone;
  std::string first, last;
  bool operator==(const Row&) const = default;
};

class LastRow : public ProgressObserver {
 public:
  std::optional<Row> row;
  void ShowProgress(ProgressForm form, const StampText& first, const StampText& last) override {
    row = Row{form, std::string(first.view()), std::string(last.view())};
  }
};

// What a run of logs left: the state, the error, the row, and the line-end
// note of each log scanned to its end.
struct Outcome {
  ScanState scan;
  LevelTables tables;
  int error = 0;
  std::optional<Row> row;
  std::vector<LogFacts> facts;
  // What the logs gave per day, where ScanEach ran them to their end.
  std::optional<std::vector<DayCounts>> days;
};

// One run over a few logs: the history's last stamp, the marker, the tables
// the history loaded, and each log's text with the length it says it has
// (-1: its text's) and the offset its reads fail from (-1: none).
struct Logs {
  std::vector<std::string> texts;
  double hist = 0;
  std::string_view marker = kMarker;
  LevelTables start;
  std::vector<int64_t> lengths;  // per log, when given
  int64_t fail_from = -1;        // for every log
  ClockBound clock;              // the run's clock, for the stamps' notes
};

Logs LogsOf(std::vector<std::string> texts, double hist = 0) {
  Logs logs;
  logs.texts = std::move(texts);
  logs.hist = hist;
  return logs;
}

// Chunks of `size` bytes, tried on a log of any length.
ChunkedScanOptions Chunks(int64_t size) {
  ChunkedScanOptions options;
  options.chunk_size = size;
  options.min_length = 0;
  return options;
}

TextLogFile FileFor(const Logs& logs, size_t i) {
  TextLogFile file(logs.texts[i]);
  if (i < logs.lengths.size() && logs.lengths[i] >= 0) file.SetLength(logs.lengths[i]);
  if (logs.fail_from >= 0) file.FailFrom(logs.fail_from);
  return file;
}

// What `scan_log(i, &outcome, &progress)` leaves for each log i in turn,
// until one raises; it returns the log's note.
template <typename ScanLog>
Outcome ScanEach(const Logs& logs, ScanLog scan_log) {
  Outcome out;
  out.tables = logs.start;
  DayTally days;
  out.scan.days = &days;
  out.scan.day_start = out.tables;
  LastRow progress;
  try {
    for (size_t i = 0; i < logs.texts.size(); ++i) {
      out.facts.push_back(scan_log(i, &out, &progress));
    }
    CreditDay(out.scan.call.day, out.tables, &out.scan);
    out.days = days.Days();
  } catch (const Error& error) {
    out.error = error.number();
  }
  out.row = progress.row;
  out.scan.days = nullptr;
  return out;
}

Outcome ScanWhole(const Logs& logs) {
  return ScanEach(logs, [&logs](size_t i, Outcome* out, LastRow* progress) {
    TextLogFile file = FileFor(logs, i);
    const LogScan scan = ScanLogFile(&file, logs.marker, logs.hist, &out->scan, &out->tables,
                                     progress, nullptr, {}, HostKernels(), logs.clock);
    EXPECT_EQ(scan.facts.line_ends.LineFeedsOnly(), model::LineFeedsOnly(logs.texts[i]));
    EXPECT_EQ(scan.facts.line_ends.text, model::HeldText(logs.texts[i]));
    return scan.facts;
  });
}

// Each chunk scanned when its result is taken, on the calling thread, with
// *scanning set meanwhile; the results handed out are kept in *taken.
class ScannedHere : public ChunkResults {
 public:
  ScannedHere(InputFile* log, const ChunkPlan& plan, const ChunkRules& rules, bool* scanning,
              std::vector<ChunkResult>* taken)
      : log_(log), plan_(plan), rules_(rules), scanning_(scanning), taken_(taken) {}
  ChunkResult Take(int k) override {
    ChunkResult result;
    *scanning_ = true;
    ScanChunk(log_, plan_, k, rules_, &result);
    *scanning_ = false;
    taken_->push_back(result);
    return result;
  }
  void Done() override { ++done; }

  int done = 0;

 private:
  InputFile* log_;
  const ChunkPlan& plan_;
  const ChunkRules& rules_;
  bool* scanning_;
  std::vector<ChunkResult>* taken_;
};

// ScanLogFile with the chunks scanned on the calling thread, and *out as far
// as it got when it raises; *scanning and *taken as ScannedHere has them.
void ScanLogFileHere(InputFile* log, const Logs& logs, ScanState* scan, LevelTables* tables,
                     ProgressObserver* progress, const ChunkedScanOptions& options, LogScan* out,
                     bool* scanning = nullptr, std::vector<ChunkResult>* taken = nullptr) {
  const ChunkPlan plan = ChunkPlan::For(log->Length(), options.chunk_size, options.cut_window);
  if (plan.count == 0 || logs.marker.empty() || log->Length() < options.min_length) {
    *out = ScanLogFile(log, logs.marker, logs.hist, scan, tables, progress, nullptr, options,
                       HostKernels(), logs.clock);
    return;
  }
  const ChunkRules rules{logs.marker,          logs.hist,  &HostKernels(),
                         options.prefix_limit, logs.clock, scan->days != nullptr};
  bool scanning_here = false;
  std::vector<ChunkResult> taken_here;
  ScannedHere results(log, plan, rules, scanning != nullptr ? scanning : &scanning_here,
                      taken != nullptr ? taken : &taken_here);
  ScanInChunks(log, plan, rules, &results, scan, tables, progress, out);
  NoteAfterEndMark(log, &out->facts);
  EXPECT_EQ(results.done, 1);
}

// The logs scanned as the program scans them, the chunks on a pool of
// `threads` threads for all of them, or with 0 on the calling thread;
// *outcomes gets how each log's chunks went (on the calling thread also
// when it raised).
Outcome ScanChunked(const Logs& logs, int threads, const ChunkedScanOptions& options,
                    std::vector<ChunkedScan>* outcomes) {
  ChunkThreads pool(threads);
  return ScanEach(logs, [&](size_t i, Outcome* out, LastRow* progress) {
    TextLogFile file = FileFor(logs, i);
    LogScan scan;
    if (threads > 0) {
      scan = ScanLogFile(&file, logs.marker, logs.hist, &out->scan, &out->tables, progress, &pool,
                         options, HostKernels(), logs.clock);
    } else {
      try {
        ScanLogFileHere(&file, logs, &out->scan, &out->tables, progress, options, &scan);
      } catch (const Error&) {
        outcomes->push_back(scan.chunks);
        throw;
      }
    }
    outcomes->push_back(scan.chunks);
    return scan.facts;
  });
}

}  // namespace

// The facts as a failure shows them.
void PrintTo(const LogFacts& facts, std::ostream* out) {
  const auto line = [out](const StampedLine& l) {
    *out << l.line << " " << std::to_string(l.stamp) << " \"" << l.text.view() << "\"";
  };
  *out << "{cr " << facts.line_ends.cr << " lf " << facts.line_ends.lf << ", first dated ";
  line(facts.first_dated);
  *out << ", newest " << std::to_string(facts.newest) << " \"" << facts.newest_text.view()
       << "\", ahead ";
  line(facts.ahead);
  *out << ", set back ";
  line(facts.set_back);
  *out << " below " << std::to_string(facts.set_back_newest) << " \""
       << facts.set_back_newest_text.view() << "\", bytes " << facts.bytes << ", end mark "
       << facts.end_mark << ", after it " << facts.after_end_mark << " text "
       << facts.text_after_end_mark << "}";
}

namespace {

void ExpectSame(const Outcome& chunked, const Outcome& whole) {
  EXPECT_EQ(chunked.error, whole.error);
  EXPECT_EQ(chunked.scan.error_line, whole.scan.error_line);
  EXPECT_TRUE(model::SameState(chunked.scan, whole.scan));
  EXPECT_TRUE(model::SameTables(chunked.tables, whole.tables));
  EXPECT_EQ(chunked.row, whole.row);
  EXPECT_EQ(chunked.facts, whole.facts);
  if (chunked.days && whole.days) {
    EXPECT_EQ(*chunked.days, *whole.days);
  }
}

std::string Text(const std::vector<std::string>& lines, std::string_view end = "\r\n") {
  std::string text;
  for (const std::string& line : lines) text += line + std::string(end);
  return text;
}

// A few calls of every kind of line, one after the other.
std::vector<std::string> Calls(int from_minute, int count) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    const std::string stamp = test::StampAt(from_minute + i);
    lines.push_back(kSeparatorLine);
    switch (i % 6) {
      case 0:
        lines.push_back(DatedLine(stamp));
        lines.push_back(SecurityLine(" 20"));
        lines.push_back(MinutesLine(" 12"));
        break;
      case 1:  // an aborted log-in
        lines.push_back(DatedLine(stamp));
        lines.push_back("      Read Messages: 5");
        break;
      case 2:  // a new user who hangs up; a second security line is ignored
        lines.push_back(DatedLine(stamp, "Node 2  NEW USER  Erie, PA"));
        lines.push_back(MinutesLine(" 3"));
        break;
      case 3:
        lines.push_back(DatedLine(stamp, "Node 1  System Off-Line"));
        lines.push_back(MinutesLine(" 1"));
        lines.push_back(SecurityLine(" 255"));
        lines.push_back(SecurityLine(" 30"));
        break;
      case 4:  // minutes before the security line
        lines.push_back(DatedLine(stamp));
        lines.push_back(MinutesLine(" 7"));
        lines.push_back(SecurityLine(" 300"));
        lines.push_back("");
        break;
      case 5:  // a new user counted
        lines.push_back(DatedLine(stamp, "Node 2  NEW USER  Erie, PA"));
        lines.push_back(SecurityLine(" 10"));
        lines.push_back(MinutesLine(" 9999999"));
        break;
    }
  }
  return lines;
}

// The outcomes that a case allows; kNoCut is always allowed, for the
// chunks whose window holds no line start, and kNotTried for the logs too
// short for two chunks.
struct Case {
  std::string name;
  Logs logs;
  std::vector<ChunkedScan> declines = {};  // besides kNoCut; each must occur
  bool scans = true;                       // some chunk size must scan in chunks
  size_t prefix_limit = size_t{64} << 10;
};

// Where chunks of at most `size` bytes, planned for `threads` threads (0 on
// the calling thread), begin in the logs after each log's first chunk: (log,
// offset) pairs, the offset -1 where no line start is near the cut.
std::vector<std::pair<size_t, int64_t>> SeamsOf(const Logs& logs, int64_t size, int threads) {
  std::vector<std::pair<size_t, int64_t>> seams;
  for (size_t i = 0; i < logs.texts.size(); ++i) {
    const std::string_view text = logs.texts[i];
    const int64_t length = i < logs.lengths.size() && logs.lengths[i] >= 0
                               ? logs.lengths[i]
                               : static_cast<int64_t>(text.size());
    const ChunkPlan plan =
        ChunkPlan::For(length, size, ChunkedScanOptions().cut_window, std::max(threads, 1));
    for (int k = 1; k < plan.count; ++k) {
      const size_t at = static_cast<size_t>(plan.Start(k));
      const size_t start = FirstLineStart(text.substr(at, static_cast<size_t>(plan.window)));
      seams.emplace_back(i,
                         start == std::string_view::npos ? -1 : static_cast<int64_t>(at + start));
    }
  }
  return seams;
}

// Every way that chunk sizes from 8 bytes to half the longest log cut the
// logs, the chunks scanned on the calling thread: a seam falls at every line
// start of the logs' first halves. Then on two threads and on three, each
// size that puts a seam where none of the sizes before did.
void SweepSeams(const Case& c) {
  SCOPED_TRACE(c.name);
  const Outcome whole = ScanWhole(c.logs);
  size_t longest = 0;
  for (const std::string& text : c.logs.texts) longest = std::max(longest, text.size());
  std::map<ChunkedScan, int> seen;
  // Threads 0: the chunks scanned on the calling thread.
  for (int threads : {0, 2, 3}) {
    std::set<std::vector<std::pair<size_t, int64_t>>> cut_sets;
    std::set<std::pair<size_t, int64_t>> covered;
    for (int64_t size = 8; size <= static_cast<int64_t>(longest / 2); ++size) {
      const auto seams = SeamsOf(c.logs, size, threads);
      if (!cut_sets.insert(seams).second) continue;
      if (threads > 0) {
        // Only a size that adds a seam (and one that finds a line start
        // near every cut), as each run starts its threads.
        bool new_seam = false;
        for (const auto& seam : seams) new_seam |= seam.second >= 0 && !covered.count(seam);
        if (!new_seam || std::any_of(seams.begin(), seams.end(),
                                     [](const auto& seam) { return seam.second < 0; })) {
          continue;
        }
        covered.insert(seams.begin(), seams.end());
      }
      SCOPED_TRACE(testing::Message() << "chunk size " << size << ", " << threads << " threads");
      ChunkedScanOptions options = Chunks(size);
      options.prefix_limit = c.prefix_limit;
      std::vector<ChunkedScan> outcomes;
      const Outcome chunked = ScanChunked(c.logs, threads, options, &outcomes);
      ExpectSame(chunked, whole);
      for (ChunkedScan outcome : outcomes) {
        ++seen[outcome];
        if (outcome == ChunkedScan::kScanned || outcome == ChunkedScan::kNoCut ||
            outcome == ChunkedScan::kNotTried) {
          continue;
        }
        EXPECT_NE(std::find(c.declines.begin(), c.declines.end(), outcome), c.declines.end())
            << static_cast<int>(outcome);
      }
    }
  }
  if (c.scans) {
    EXPECT_GT(seen[ChunkedScan::kScanned], 0) << testing::PrintToString(seen);
  }
  for (ChunkedScan decline : c.declines) EXPECT_GT(seen[decline], 0) << static_cast<int>(decline);
}

TEST(ChunkedScan, SeamsAnywhereGiveTheWholeLogsOutcome) {
  const std::string calls = Text(Calls(0, 12));
  std::vector<std::string> open_call = Calls(0, 3);
  open_call.push_back(kSeparatorLine);
  open_call.push_back(DatedLine(test::StampAt(10)));  // open across the seams that follow
  for (int i = 0; i < 6; ++i) open_call.push_back("      Opened Door: 7");
  open_call.push_back(SecurityLine(" 40"));
  std::vector<std::string> new_user = Calls(0, 2);
  new_user.push_back(DatedLine(test::StampAt(20), "Node 2  NEW USER  Erie, PA"));
  for (int i = 0; i < 4; ++i) new_user.push_back("      Read Bulletin: 3");
  new_user.push_back(kSeparatorLine);  // aborted; NewUserAborts waits for the next dated line
  for (int i = 0; i < 4; ++i) new_user.push_back("      Read Bulletin: 4");
  new_user.push_back(DatedLine(test::StampAt(21)));
  const std::string ctrl_z = Text(Calls(0, 5)) + "\x1a" + Text(Calls(50, 5));
  std::string nuls = Text(Calls(0, 10));
  for (size_t at = 20; at + 3 < nuls.size(); at += 37) nuls.insert(at, std::string(3, '\0'));
  // (LF CR ends leave every line of their stretch in one; after CR LF LF a
  // line begins with an LF.)
  const std::string odd_ends = Text(Calls(0, 2)) + Text(Calls(2, 2), "\r") + Text(Calls(4, 2)) +
                               Text(Calls(6, 2), std::string_view("\r\0\n", 3)) +
                               Text(Calls(8, 2)) + Text(Calls(10, 2), "\n\r") + Text(Calls(12, 2)) +
                               Text(Calls(14, 2), "\n") + Text(Calls(16, 2)) +
                               Text(Calls(18, 2), "\r\n\n") + Text(Calls(20, 2));
  const double middle = model::Stamp(test::StampAt(6));
  const double at_start = model::Stamp(test::StampAt(0));
  const double beyond = model::Stamp(test::StampAt(99));
  std::string short_tail = calls + DatedLine(test::StampAt(30));  // the last line has no CR
  std::string cr_only = Text(Calls(0, 12), "\r");
  cr_only.insert(cr_only.find('\r', 300) + 1, std::string_view("\0\n", 2));  // an LF behind a NUL
  cr_only.insert(cr_only.find('\r', 600) + 1, "\r\r");                       // empty lines

  Logs ahead = LogsOf({calls, Text(Calls(3, 12))});
  ahead.clock = ClockBound({1991, 9, 30, 23, 10});  // an hour later is 00:10 the next day
  const Case kCases[] = {
      {"every kind of line at a seam", LogsOf({calls})},
      {"a call open across seams", LogsOf({Text(open_call)})},
      {"a new user's call closed across seams", LogsOf({Text(new_user)})},
      {"a Ctrl-Z near the seams", LogsOf({ctrl_z})},
      {"NULs around the line ends", LogsOf({nuls})},
      {"CR-only, CR NUL LF, LF CR and LF-only ends, lines that begin with an LF",
       LogsOf({odd_ends})},
      {"a last line without its CR", LogsOf({short_tail})},
      {"lines that end in a bare CR", LogsOf({cr_only})},
      // The line-end note: line feeds before the first CR, or before a Ctrl-Z
      // and none of its text's CRs.
      {"line feeds, then CR LF", LogsOf({Text(Calls(0, 3), "\n") + calls})},
      {"a Ctrl-Z first: no text", LogsOf({"\x1a" + calls})},
      {"a text of NULs alone", LogsOf({std::string(40, '\0') + "\x1a" + calls})},
      {"line feeds, then a Ctrl-Z before the CRs",
       LogsOf({Text(Calls(0, 3), "\n") + "\x1a" + calls})},
      {"the history ends inside a chunk or at a seam", LogsOf({calls}, middle)},
      {"the history holds the first call only", LogsOf({calls}, at_start)},
      {"the history holds every call", LogsOf({calls}, beyond)},
      {"two logs carry a call and the history's skip on",
       LogsOf({Text(open_call), Text(Calls(5, 8)), calls}, middle)},
      {"a later log whose calls interleave with the history",
       LogsOf({Text(Calls(40, 6)), Text(Calls(0, 12))}, middle)},
      // The notes of the stamps: the first line set back by over an hour,
      // which a chunk that may hold one before its own first such line
      // declines to note; the first ahead of the run's clock.
      {"a clock set back near the seams",
       LogsOf({Text(Calls(200, 6)) + Text(Calls(0, 6)) + Text(Calls(100, 4)) + Text(Calls(0, 2))}),
       {ChunkedScan::kStampOrder}},
      {"a clock set back by an hour, not more", LogsOf({Text(Calls(60, 6)) + Text(Calls(5, 6))})},
      {"a later log's calls before the first's", LogsOf({Text(Calls(200, 6)), Text(Calls(0, 6))})},
      {"calls ahead of the clock", ahead},
      {"padding after a Ctrl-Z", LogsOf({Text(Calls(0, 8)) + std::string("\x1a\0\0\x1a\0", 5)})},
      {"fractional minutes: in a prefix they count, elsewhere the chunks decline",
       LogsOf({Text(Calls(0, 4)) + MinutesLine(" 12.5") + "\r\n" + Text(Calls(4, 5))}),
       {ChunkedScan::kMinutesForm}},
  };
  for (const Case& c : kCases) SweepSeams(c);
}

TEST(LogFacts, StampsAndTheEndMarkAreNotedWithTheirLines) {
  // Calls of four lines each, the dated line second.
  const auto calls = [](std::initializer_list<std::string_view> stamps) {
    std::string text;
    for (std::string_view stamp : stamps) text += test::Call(stamp, 20, 5);
    return text;
  };
  struct Noted {
    std::string_view what;
    std::string text;
    StampedLine set_back;  // as noted, with the newest above it
    std::string_view below;
    StampedLine ahead;
    std::string_view newest;
    CalendarMinute clock = {2000, 1, 1, 0, 0};
    double hist = 0;  // the history's last stamp
    int64_t end_mark = -1;
    int64_t after_end_mark = 0;
    bool text_after_end_mark = false;
  };
  const auto line = [](int64_t number, double stamp, std::string_view text) {
    return StampedLine{number, stamp, StampText(text)};
  };
  const std::string in_order = calls({"10-15-91 (19:20)", "10-15-91 (21:40)"});
  const Noted kCases[] = {
      {"in order", in_order, {}, "", {}, "10-15-91 (21:40)"},
      {"set back by 71 minutes, then more",
       calls({"10-15-91 (19:20)", "10-15-91 (21:40)", "10-15-91 (20:29)", "10-15-91 (19:00)"}),
       line(10, 9110152029, "10-15-91 (20:29)"),
       "10-15-91 (21:40)",
       {},
       "10-15-91 (21:40)"},
      // The lines the history holds were counted, and their notes taken,
      // by an earlier run.
      {"set back and ahead of the clock among the lines the history holds, then ahead after "
       "them",
       calls({"10-15-91 (19:20)", "10-15-91 (21:40)", "10-15-91 (20:29)", "10-15-91 (21:41)"}),
       {},
       "",
       line(14, 9110152141, "10-15-91 (21:41)"),
       "10-15-91 (21:41)",
       {1991, 10, 15, 19, 30},
       9110152140},
      {"back by an hour: the change from summer time",
       calls({"10-15-91 (21:40)", "10-15-91 (20:40)"}),
       {},
       "",
       {},
       "10-15-91 (21:40)"},
      {"over midnight and the year's end, by the numbers the history compares",
       calls({"12-31-99 (23:50)", "01-01-00 (00:05)"}),
       line(6, 1010005, "01-01-00 (00:05)"),
       "12-31-99 (23:50)",
       {},
       "12-31-99 (23:50)"},
      {"ahead of the clock (19:30) by more than an hour",
       calls({"10-15-91 (20:30)", "10-15-91 (20:31)", "10-15-91 (23:00)"}),
       {},
       "",
       line(6, 9110152031, "10-15-91 (20:31)"),
       "10-15-91 (23:00)",
       {1991, 10, 15, 19, 30}},
      {"a Ctrl-Z, NULs before it, and text after it",
       std::string(2, '\0') + in_order + std::string("\x1a\0", 2) + calls({"10-16-91 (08:05)"}),
       {},
       "",
       {},
       "10-15-91 (21:40)",
       {2000, 1, 1, 0, 0},
       0,
       static_cast<int64_t>(in_order.size()) + 2,
       static_cast<int64_t>(test::Call("10-16-91 (08:05)", 20, 5).size()) + 1,
       true},
      {"padding after a Ctrl-Z",
       in_order + std::string("\x1a\0\x1a", 3),
       {},
       "",
       {},
       "10-15-91 (21:40)",
       {2000, 1, 1, 0, 0},
       0,
       static_cast<int64_t>(in_order.size()),
       2,
       false},
  };
  for (const Noted& c : kCases) {
    SCOPED_TRACE(c.what);
    Logs logs = LogsOf({c.text}, c.hist);
    logs.clock = ClockBound(c.clock);
    const Outcome whole = ScanWhole(logs);
    ASSERT_EQ(whole.facts.size(), 1u);
    const LogFacts& facts = whole.facts[0];
    EXPECT_EQ(facts.set_back, c.set_back);
    if (c.set_back.line != 0) {
      EXPECT_EQ(facts.set_back_newest_text.view(), c.below);
    }
    EXPECT_EQ(facts.ahead, c.ahead);
    EXPECT_EQ(facts.newest_text.view(), c.newest);
    EXPECT_EQ(facts.end_mark, c.end_mark);
    EXPECT_EQ(facts.after_end_mark, c.after_end_mark);
    EXPECT_EQ(facts.text_after_end_mark, c.text_after_end_mark);
    // In chunks of every size the same.
    for (int64_t size = 8; size < static_cast<int64_t>(c.text.size()) / 2; size += 7) {
      std::vector<ChunkedScan> outcomes;
      EXPECT_EQ(ScanChunked(logs, 0, Chunks(size), &outcomes).facts, whole.facts) << size;
    }
  }
}

// Each log's first dated line, counted or passed over as the history's,
// numbered in its own log; none in a log without one. Its line may come
// after undated lines, in any chunk.
TEST(LogFacts, TheFirstDatedLineIsEachLogsOwn) {
  const std::string many = test::CallsOfSize(6000, 0);
  const Logs logs = LogsOf(
      {"junk\r\n" + test::Call("10-15-91 (19:20)", 10, 5) + test::Call("10-15-91 (21:00)", 20, 3),
       "no date here\r\n", "a\r\nb\r\nc\r\n" + many},
      9110152000);
  const StampedLine kFirst[] = {
      {3, 9110151920, StampText("10-15-91 (19:20)")},
      {},
      {5, model::Stamp(many.substr(many.find("\r\n") + 2)),
       StampText(std::string_view(many).substr(many.find("\r\n") + 2, 16))},
  };
  const Outcome whole = ScanWhole(logs);
  ASSERT_EQ(whole.facts.size(), std::size(kFirst));
  for (size_t i = 0; i < std::size(kFirst); ++i) EXPECT_EQ(whole.facts[i].first_dated, kFirst[i]);
  for (int64_t size = 64; size < 3000; size += 97) {
    std::vector<ChunkedScan> outcomes;
    EXPECT_EQ(ScanChunked(logs, 0, Chunks(size), &outcomes).facts, whole.facts) << size;
  }
}

TEST(LogFacts, NotesOfStampsAreThoseOfTheFirstLinesAsTheyStand) {
  // Random logs, their calls now and then hours or years back or ahead, and
  // random clocks: the first line ahead of the clock and the first set back
  // are those a line-by-line look at the stamps finds, on either path.
  std::mt19937 random(1980);
  const std::string_view kYears[] = {"91", "92", "90", "99", "00", "80"};
  int ahead = 0, set_back = 0;
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    int minute = static_cast<int>(random() % 600);
    std::string text = test::RandomCallerLog(random, 40 + random() % 200, &minute, true);
    // Some dated lines moved by hours or to another year.
    for (size_t at = text.find("-91 ("); at != std::string::npos; at = text.find("-91 (", at + 1)) {
      if (at < 5 || text[at - 3] != '-' || random() % 12 != 0) continue;
      text.replace(at + 1, 2, kYears[random() % std::size(kYears)]);
    }
    Logs logs = LogsOf({text});
    const CalendarMinute clock{
        1990 + static_cast<int>(random() % 12), 10 + static_cast<int>(random() % 3),
        1 + static_cast<int>(random() % 28), static_cast<int>(random() % 24), 0};
    logs.clock = ClockBound(clock);
    // The stamps as they stand: the lines count from the first dated line
    // stamped above 0 (there is no history).
    StampedLine first_dated, first_ahead, first_set_back;
    double newest = -std::numeric_limits<double>::infinity();
    bool counting = false;
    int64_t number = 0;
    for (const std::string& line : model::Lines(text)) {
      ++number;
      if (line.size() < 3 || line[2] != '-') continue;
      const double stamp = model::Stamp(line);
      counting = counting || stamp > 0;
      const StampedLine here{number, stamp, StampText(std::string_view(line).substr(0, 16))};
      if (first_dated.line == 0) first_dated = here;
      if (counting && first_ahead.line == 0 && logs.clock.IsAhead(stamp)) first_ahead = here;
      if (counting && first_set_back.line == 0 && stamp < newest &&
          MoreThanAnHourBefore(stamp, newest)) {
        first_set_back = here;
      }
      newest = std::max(newest, stamp);
    }
    const Outcome whole = ScanWhole(logs);
    if (whole.error != 0) continue;
    EXPECT_EQ(whole.facts[0].first_dated, first_dated);
    EXPECT_EQ(whole.facts[0].ahead.line, first_ahead.line);
    EXPECT_EQ(whole.facts[0].set_back.line, first_set_back.line);
    ahead += first_ahead.line != 0;
    set_back += first_set_back.line != 0;
    std::vector<ChunkedScan> outcomes;
    EXPECT_EQ(ScanChunked(logs, 0, Chunks(64 + random() % 400), &outcomes).facts, whole.facts);
  }
  EXPECT_GT(ahead, 20);
  EXPECT_GT(set_back, 20);
}

TEST(ChunkedScan, DeclinesWhereTheChunksCannotGiveTheExactOutcome) {
  const std::string calls = Text(Calls(0, 12));
  LevelTables near_full;
  near_full.level_calls[20] = INT32_MAX - 1;
  LevelTables last_near_full;  // added after every other level
  last_near_full.level_calls[255] = INT32_MAX - 1;
  LevelTables new_users_near_full;
  new_users_near_full.new_user_aborts = INT16_MAX;
  std::string bad_stamp = Text(Calls(0, 4));
  bad_stamp += DatedLine("1E-99-99 (99:99)") + "\r\n" + Text(Calls(10, 4));
  std::string no_dated(200, 'x');
  no_dated = Text({no_dated, no_dated}) + calls;

  Logs short_marker = LogsOf({Text(Calls(0, 4)) + "      Min 5\r\n" + Text(Calls(8, 4))});
  short_marker.marker = "      Min";
  Logs calls_near_full = LogsOf({calls});
  calls_near_full.start = near_full;
  Logs last_level_full = LogsOf({calls});
  last_level_full.start = last_near_full;
  Logs new_users_full = LogsOf({calls});
  new_users_full.start = new_users_near_full;
  Logs failing = LogsOf({calls});
  failing.fail_from = static_cast<int64_t>(calls.size() * 2 / 3);

  const Case kCases[] = {
      {"a minutes line shorter than the marker rule needs (error 5)",
       short_marker,
       {ChunkedScan::kLineFailed},
       false},
      {"a stamp beyond a double (error 6)", LogsOf({bad_stamp}), {ChunkedScan::kLineFailed}, false},
      // A count leaves its range in a chunk's body or in the lines before it.
      {"calls that leave their range (error 6)",
       calls_near_full,
       {ChunkedScan::kOutOfRange, ChunkedScan::kLineFailed},
       false},
      {"calls at the last level that leave their range (error 6)",
       last_level_full,
       {ChunkedScan::kOutOfRange, ChunkedScan::kLineFailed},
       false},
      {"new users' aborts that leave their range (error 6)",
       new_users_full,
       {ChunkedScan::kOutOfRange},
       false},
      {"a read that fails (error 57)", failing, {ChunkedScan::kReadFailed}, false},
      {"lines before a chunk's first dated line beyond what is kept",
       LogsOf({no_dated}),
       {ChunkedScan::kLongPrefix},
       true,
       300},
  };
  for (const Case& c : kCases) SweepSeams(c);
}

// A chunk that declines is read in order, at offsets, and the chunks after it
// are merged on: the reads outside the chunks' scans are that chunk's and
// those after the last chunk.
TEST(ChunkedScan, AChunkThatDeclinesIsReadInOrderAndTheChunksAfterItMerged) {
  std::string text = Text(Calls(0, 30));
  text.insert(text.find("\r\n", text.size() / 2) + 2, MinutesLine(" 12.5") + "\r\n");
  text += Text(Calls(30, 30));
  // The log's reads at offsets, noted while no chunk is being scanned.
  class NotedReads : public TextLogFile {
   public:
    using TextLogFile::TextLogFile;
    size_t ReadAt(int64_t offset, char* buffer, size_t size) override {
      const size_t got = TextLogFile::ReadAt(offset, buffer, size);
      if (!scanning && got > 0) read.emplace_back(offset, offset + static_cast<int64_t>(got));
      return got;
    }
    bool scanning = false;
    std::vector<std::pair<int64_t, int64_t>> read;
  };

  const Logs logs = LogsOf({text});
  NotedReads file(text);
  Outcome chunked;
  LastRow progress;
  LogScan scan;
  std::vector<ChunkResult> taken;
  ScanLogFileHere(&file, logs, &chunked.scan, &chunked.tables, &progress, Chunks(900), &scan,
                  &file.scanning, &taken);
  chunked.row = progress.row;
  chunked.facts = {scan.facts};
  ExpectSame(chunked, ScanWhole(logs));
  EXPECT_EQ(scan.chunks, ChunkedScan::kMinutesForm);

  // Exactly one chunk declined; it was read in order, then the lines after
  // the last chunk, each stretch once.
  ASSERT_GE(taken.size(), 4u);
  std::vector<std::pair<int64_t, int64_t>> declined;
  for (const ChunkResult& result : taken) {
    if (result.outcome != ChunkedScan::kScanned) declined.emplace_back(result.begin, result.end);
  }
  ASSERT_EQ(declined.size(), 1u);
  std::vector<std::pair<int64_t, int64_t>> expected = {declined[0]};
  if (taken.back().end < static_cast<int64_t>(text.size())) {
    expected.emplace_back(taken.back().end, static_cast<int64_t>(text.size()));
  }
  std::vector<std::pair<int64_t, int64_t>> read;  // the reads joined where they meet
  for (const auto& piece : file.read) {
    if (!read.empty() && read.back().second == piece.first) {
      read.back().second = piece.second;
    } else {
      read.push_back(piece);
    }
  }
  EXPECT_EQ(read, expected);
}

// A log whose lines end in a bare CR is cut after one; where a cut's window
// holds no CR at all, the chunks on both sides of it decline and their lines
// are read in order, and the chunks after them are merged on.
TEST(ChunkedScan, BareCrLinesAreCutAndAWindowWithoutACrIsReadInOrder) {
  const Logs cr_only = LogsOf({Text(Calls(0, 40), "\r")});
  std::vector<ChunkedScan> outcomes;
  ExpectSame(ScanChunked(cr_only, 3, Chunks(400), &outcomes), ScanWhole(cr_only));
  EXPECT_EQ(outcomes, std::vector<ChunkedScan>{ChunkedScan::kScanned});

  std::string text = Text(Calls(0, 20));
  text.insert(text.find("\r\n", 1300) + 2, std::string(400, 'x') + "\r\n");  // over 1500
  text += Text(Calls(20, 20));
  const Logs no_cr = LogsOf({text});
  ChunkedScanOptions options = Chunks(500);
  options.cut_window = 100;
  for (int threads : {0, 3}) {
    SCOPED_TRACE(threads);
    outcomes.clear();
    ExpectSame(ScanChunked(no_cr, threads, options, &outcomes), ScanWhole(no_cr));
    EXPECT_EQ(outcomes, std::vector<ChunkedScan>{ChunkedScan::kNoCut});
  }
}

// A line longer than a chunk's read buffer may grow declines, so that each
// thread's memory stays small; the scan of the whole log reads it.
TEST(ChunkedScan, DeclinesOnALineLongerThanAChunksBuffer) {
  std::string text = test::CallsOfSize(600 << 10) + std::string(300 << 10, 'x') + "\r\n";
  text += test::CallsOfSize(2400 << 10, 9000);  // the line in the chunks before the last stretch
  Logs logs = LogsOf({text});
  std::vector<ChunkedScan> outcomes;
  ExpectSame(ScanChunked(logs, 3, Chunks(512 << 10), &outcomes), ScanWhole(logs));
  EXPECT_EQ(outcomes, std::vector<ChunkedScan>{ChunkedScan::kLongLine});
}

TEST(ChunkedScan, NotTriedWithoutThreadsOnAShortLogOrWithAnEmptyMarker) {
  // Without empty lines, which an empty marker makes minutes lines too short
  // to read.
  std::vector<std::string> lines = Calls(0, 12);
  std::erase(lines, "");
  const std::string calls = Text(lines);
  struct Try {
    int threads;
    int64_t chunk_size, min_length;
    std::string_view marker;
  };
  const Try kTries[] = {
      {1, 100, 0, kMarker},  // a pool of one thread has none
      {4, 100, static_cast<int64_t>(calls.size()) + 1, kMarker},
      {4, static_cast<int64_t>(calls.size()) / 2 + 1, 0, kMarker},  // one chunk
      {4, 100, 0, ""},
  };
  for (const Try& t : kTries) {
    SCOPED_TRACE(testing::Message() << t.threads << " " << t.chunk_size << " " << t.min_length);
    Logs logs = LogsOf({calls});
    logs.marker = t.marker;
    ChunkedScanOptions options = Chunks(t.chunk_size);
    options.min_length = t.min_length;
    std::vector<ChunkedScan> outcomes;
    ExpectSame(ScanChunked(logs, t.threads, options, &outcomes), ScanWhole(logs));
    EXPECT_EQ(outcomes, std::vector<ChunkedScan>{ChunkedScan::kNotTried});
  }
}

// The lines after the chunks are read on as the log grows: its length was
// taken before the rest of a line, or of a line end, was written.
TEST(ChunkedScan, ReadsOnAsFarAsALogThatGrowsWhileItIsRead) {
  std::string text = Text(Calls(0, 12));
  text += DatedLine(test::StampAt(40)) + "\r";
  text += std::string("\0\0", 2) + "\n" + SecurityLine(" 70") + "\r\n" + Text(Calls(41, 3));
  for (int64_t missing : {1, 2, 3, 5, 30, 60, 200}) {
    SCOPED_TRACE(missing);
    Logs logs = LogsOf({text});
    logs.lengths = {static_cast<int64_t>(text.size()) - missing};
    std::vector<ChunkedScan> outcomes;
    ExpectSame(ScanChunked(logs, 3, Chunks(300), &outcomes), ScanWhole(LogsOf({text})));
    EXPECT_EQ(outcomes, std::vector<ChunkedScan>{ChunkedScan::kScanned});
  }
}

// A log cut shorter after its length was taken (a sysop who empties it while
// the run reads it) gives what the scan of the whole log gives: the chunks
// stand where the cut left them whole, and decline where a cut falls beyond
// the log's end.
TEST(ChunkedScan, ALogThatShrinksWhileItIsReadGivesTheWholeLogsOutcome) {
  const std::string text = Text(Calls(0, 12));
  const int64_t size = static_cast<int64_t>(text.size());
  const struct {
    int64_t gone;
    ChunkedScan outcome;
  } kCases[] = {
      {1, ChunkedScan::kScanned},  // only after the last chunk: read on to the end
      {40, ChunkedScan::kScanned},
      {400, ChunkedScan::kNoCut},
      {size, ChunkedScan::kNoCut},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.gone);
    Logs logs = LogsOf({text});
    logs.lengths = {size + c.gone};
    std::vector<ChunkedScan> outcomes;
    ExpectSame(ScanChunked(logs, 3, Chunks(300), &outcomes), ScanWhole(LogsOf({text})));
    EXPECT_EQ(outcomes, std::vector<ChunkedScan>{c.outcome});
  }
}

// A line that fails after the chunks fails at its own line, whatever the
// chunks before it held.
TEST(ChunkedScan, AFailureAfterTheChunksNamesItsLine) {
  const std::string chunks = Text(Calls(0, 20));
  Logs logs = LogsOf({chunks + "      Min 5\r\n" + Text(Calls(20, 1))});
  logs.marker = "      Min";
  logs.lengths = {static_cast<int64_t>(chunks.size())};  // the line was written later
  for (int threads : {0, 3}) {
    SCOPED_TRACE(threads);
    std::vector<ChunkedScan> outcomes;
    const Outcome chunked = ScanChunked(logs, threads, Chunks(300), &outcomes);
    ExpectSame(chunked, ScanWhole(logs));
    EXPECT_EQ(chunked.error, 5);
    // (How the chunks went is known on the calling thread also when it raises.)
    if (threads == 0) {
      EXPECT_EQ(outcomes, std::vector<ChunkedScan>{ChunkedScan::kScanned});
    }
  }
}

// A read that fails once, in a chunk, has the log read again from its start:
// each day's counts are the whole log's, counted once.
TEST(ChunkedScan, ALogReadAgainCountsEachDayOnce) {
  std::string text;
  for (int day = 0; day < 6; ++day) text += Text(Calls(day * 1440 + 600, 12));
  // The log's reads fail once, the first that reaches past its middle.
  class FailsOnce : public TextLogFile {
   public:
    using TextLogFile::TextLogFile;
    size_t ReadAt(int64_t offset, char* buffer, size_t size) override {
      if (!failed && offset + static_cast<int64_t>(size) > Length() / 2) {
        failed = true;
        Raise(ErrorCode::kDeviceIoError);
      }
      return TextLogFile::ReadAt(offset, buffer, size);
    }
    bool failed = false;
  };
  const Logs logs = LogsOf({text});
  const Outcome whole = ScanWhole(logs);
  ASSERT_TRUE(whole.days.has_value());
  ASSERT_EQ(whole.days->size(), 6u);
  std::vector<ChunkedScan> outcomes;
  const Outcome chunked = ScanEach(logs, [&](size_t, Outcome* out, LastRow* progress) {
    FailsOnce file(text);
    LogScan scan;
    ScanLogFileHere(&file, logs, &out->scan, &out->tables, progress, Chunks(300), &scan);
    outcomes.push_back(scan.chunks);
    EXPECT_TRUE(file.failed);
    return scan.facts;
  });
  ExpectSame(chunked, whole);
  EXPECT_EQ(outcomes, std::vector<ChunkedScan>{ChunkedScan::kReadFailed});
}

// An allocation that fails in a thread ends the scan as it would the scan of
// a whole log, once no thread reads the log.
TEST(ChunkedScan, OutOfMemoryInAThreadIsRaised) {
  std::string text;
  while (text.size() < 20000) text += Text(Calls(static_cast<int>(text.size() / 100), 6));
  TextLogFile log(text);
  log.FailFrom(static_cast<int64_t>(text.size() / 2), true);
  ChunkThreads pool(4);
  ScanState scan;
  LevelTables tables;
  EXPECT_THROW(ScanLogFile(&log, kMarker, 0, &scan, &tables, nullptr, &pool, Chunks(1000)),
               std::bad_alloc);
}

// Random logs of calls, chunks of random sizes on two to four threads or on
// the calling thread: the outcome of the whole logs.
TEST(ChunkedScan, RandomLogsGiveTheWholeLogsOutcome) {
  std::mt19937 random(2002);
  std::map<ChunkedScan, int> seen;
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    Logs logs;
    logs.texts.resize(1 + random() % 3);
    for (std::string& text : logs.texts) {
      int minute = static_cast<int>(random() % 600);
      text = test::RandomCallerLog(random, 20 + random() % (round % 10 == 0 ? 3000 : 300), &minute,
                                   round % 4 != 0);
    }
    if (round % 3 != 0) logs.hist = model::Stamp(test::StampAt(static_cast<int>(random() % 800)));
    if (round % 7 == 0) logs.lengths = {static_cast<int64_t>(logs.texts[0].size() / 2)};
    // A third of the rounds on two to four threads, the rest on the calling
    // thread.
    const int drawn = 2 + static_cast<int>(random() % 3);
    const int threads = round % 3 != 0 ? 0 : drawn;
    ChunkedScanOptions options = Chunks(64 + static_cast<int64_t>(random() % 500));
    options.prefix_limit = 64 + random() % 1000;
    // On threads, now and then a cut window small enough that the chunks
    // grow smaller toward each log's end.
    if (threads > 0 && round % 2 == 0) options.cut_window = 4 + static_cast<int64_t>(random() % 16);
    std::vector<ChunkedScan> outcomes;
    ExpectSame(ScanChunked(logs, threads, options, &outcomes), ScanWhole(logs));
    for (ChunkedScan outcome : outcomes) ++seen[outcome];
  }
  // Many logs have every chunk merged; in the others the odd fields or a cut
  // window without a line start make a chunk decline.
  EXPECT_GT(seen[ChunkedScan::kScanned], 100) << testing::PrintToString(seen);
  EXPECT_GT(seen[ChunkedScan::kMinutesForm], 0);
}

// A file of the system's whose reads fail past an offset: Read() counts the
// bytes it gave from the file's start, as if the file's position were where
// Read() left it.
class FailingPast : public InputFile {
 public:
  FailingPast(InputFile* file, int64_t fail_from) : file_(file), fail_from_(fail_from) {}
  int64_t Length() override { return file_->Length(); }
  size_t ReadAt(int64_t offset, char* buffer, size_t size) override {
    return Check(offset, file_->ReadAt(offset, buffer, size));
  }
  size_t Read(char* buffer, size_t size) override {
    const size_t got = Check(read_, file_->Read(buffer, size));
    read_ += static_cast<int64_t>(got);
    return got;
  }

 private:
  size_t Check(int64_t offset, size_t got) const {
    if (got > 0 && offset + static_cast<int64_t>(got) > fail_from_) {
      Raise(ErrorCode::kDeviceIoError);
    }
    return got;
  }

  InputFile* file_;
  int64_t fail_from_;
  int64_t read_ = 0;
};

// On the system's files the lines of a chunk that declines, and the log whose
// read fails, are read again at their offsets, whatever the reads at offsets
// did to the file's position (on Windows they move it).
TEST(ChunkedScan, OnTheSystemsFilesADeclinedChunkIsReadAtItsOffsets) {
  std::string text = Text(Calls(0, 40));
  text.insert(text.find("\r\n", 100) + 2, MinutesLine(" 12.5") + "\r\n");  // in the first chunk
  text.insert(text.find("\r\n", text.size() / 2) + 2, MinutesLine(" 2.5") + "\r\n");
  test::ScopedTempDir dir;
  dir.Write("CALLER", text);
  test::ScopedCurrentDirectory in_dir(dir.path());
  std::unique_ptr<FileSystem> files = NewSystemFileSystem();
  const Outcome whole = ScanWhole(LogsOf({text}));
  ChunkThreads pool(3);
  for (int log = 0; log < 2; ++log) {  // the pool's threads scan a second log too
    SCOPED_TRACE(log);
    std::unique_ptr<InputFile> file = files->OpenForReading("CALLER", ReadMode::kNormal);
    Outcome chunked;
    LastRow progress;
    const LogScan scan = ScanLogFile(file.get(), kMarker, 0, &chunked.scan, &chunked.tables,
                                     &progress, &pool, Chunks(600));
    chunked.row = progress.row;
    chunked.facts = {scan.facts};
    ExpectSame(chunked, whole);
    EXPECT_EQ(scan.chunks, ChunkedScan::kMinutesForm);
  }

  Logs failing = LogsOf({text});
  failing.fail_from = static_cast<int64_t>(text.size() * 2 / 3);
  std::unique_ptr<InputFile> file = files->OpenForReading("CALLER", ReadMode::kNormal);
  FailingPast failing_file(file.get(), failing.fail_from);
  Outcome chunked;
  LastRow progress;
  LogScan scan;
  try {
    scan = ScanLogFile(&failing_file, kMarker, 0, &chunked.scan, &chunked.tables, &progress, &pool,
                       Chunks(600));
  } catch (const Error& error) {
    chunked.error = error.number();
  }
  chunked.row = progress.row;
  ExpectSame(chunked, ScanWhole(failing));
  EXPECT_EQ(chunked.error, 57);
}

}  // namespace
}  // namespace tierlog
