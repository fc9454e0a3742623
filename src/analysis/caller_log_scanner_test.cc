#include "analysis/caller_log_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "analysis/day_tally.h"
#include "common/byte_kernels.h"
#include "common/byte_stream.h"
#include "common/error.h"
#include "support/caller_log.h"
#include "support/reference_models.h"

namespace tierlog {
namespace {

constexpr std::string_view kMarker = "      Minutes Used:";

struct Shown {
  ProgressForm form;
  std::string first, last;
};

class RecordingProgress : public ProgressObserver {
 public:
  std::vector<Shown> shown;
  void ShowProgress(ProgressForm form, const StampText& first, const StampText& last) override {
    shown.push_back({form, std::string(first.view()), std::string(last.view())});
  }
};

struct ScanRun {
  ScanState scan;
  LevelTables tables;
  RecordingProgress progress;
  std::vector<size_t> shown_per_log;  // progress calls after each log

  // Scans each text as one log, in order, with CR LF line ends.
  void Scan(const std::vector<std::vector<std::string>>& logs, double hist_last_stamp = 0,
            std::string_view marker = kMarker) {
    for (const auto& lines : logs) {
      std::string text;
      for (const std::string& line : lines) text += line + "\r\n";
      StringSource source(text);
      ScanCallerLog(&source, marker, hist_last_stamp, &scan, &tables, &progress);
      shown_per_log.push_back(progress.shown.size());
    }
  }
};

template <typename F>
int ErrorOf(F run) {
  try {
    run();
  } catch (const Error& error) {
    return error.number();
  }
  return 0;
}

using test::DatedLine;
using test::kSeparatorLine;
using test::MinutesLine;
using test::SecurityLine;

TEST(CallerLogScanner, WorkedExample) {
  const std::vector<std::string> log = {
      kSeparatorLine,      DatedLine("10-15-91 (19:20)"),
      SecurityLine(" 10"), MinutesLine(" 25"),
      kSeparatorLine,      DatedLine("10-15-91 (19:50)", "Node 2  NEW USER  Springfield, IL"),
      kSeparatorLine,      DatedLine("10-15-91 (20:05)"),
      MinutesLine(" 3"),   SecurityLine(" 300"),
  };
  ScanRun run;
  run.Scan({log});
  EXPECT_EQ(run.tables.level_calls[10], 1);
  EXPECT_EQ(run.tables.level_calls[0], 1);
  EXPECT_EQ(run.tables.level_calls[255], 1);
  EXPECT_EQ(run.tables.level_minutes[10], 25);
  EXPECT_EQ(run.tables.level_minutes[0], 3);
  EXPECT_EQ(run.tables.new_user_aborts, 1);
  int32_t calls = 0, minutes = 0;
  for (int l = 0; l < kLevelCount; ++l) {
    calls += run.tables.level_calls[static_cast<size_t>(l)];
    minutes += run.tables.level_minutes[static_cast<size_t>(l)];
  }
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(minutes, 28);
  EXPECT_EQ(run.scan.first_text.view(), "10-15-91 (19:20)");
  EXPECT_EQ(run.scan.last_text.view(), "10-15-91 (20:05)");
  EXPECT_EQ(run.scan.first_stamp, 9110151920.0);
  EXPECT_EQ(run.scan.last_stamp, 9110152005.0);
  EXPECT_EQ(run.scan.call.current_level, 255);
  EXPECT_TRUE(run.scan.call.security_counted);
  EXPECT_FALSE(run.scan.call.login_pending);
  EXPECT_FALSE(run.scan.call.new_user_pending);
  ASSERT_FALSE(run.progress.shown.empty());
  EXPECT_EQ(run.progress.shown.back().form, ProgressForm::kCounting);
  EXPECT_EQ(run.progress.shown.back().first, "10-15-91 (19:20)");
  EXPECT_EQ(run.progress.shown.back().last, "10-15-91 (20:05)");
}

// A log written from event letters: D dated line, O dated line with "Off",
// N dated line of a new user, S separator, K security line at level 20,
// M minutes line of 5; "|" starts the next log.
ScanRun ScanEvents(std::string_view events) {
  std::vector<std::vector<std::string>> logs(1);
  int minute = 0;
  auto stamp = [&minute] {
    ++minute;
    char text[32];
    std::snprintf(text, sizeof text, "10-15-91 (%02d:%02d)", minute / 60 % 24, minute % 60);
    return std::string(text);
  };
  for (char event : events) {
    std::vector<std::string>& log = logs.back();
    switch (event) {
      case 'D': log.push_back(DatedLine(stamp())); break;
      case 'O': log.push_back(DatedLine(stamp(), "Node 1  System Off-Line")); break;
      case 'N': log.push_back(DatedLine(stamp(), "Node 3  NEW USER  Akron, OH")); break;
      case 'S': log.push_back(kSeparatorLine); break;
      case 'K': log.push_back(SecurityLine(" 20")); break;
      case 'M': log.push_back(MinutesLine(" 5")); break;
      case '|': logs.emplace_back(); break;
    }
  }
  ScanRun run;
  run.Scan(logs);
  return run;
}

TEST(CallerLogScanner, CallStates) {
  struct Case {
    std::string_view events;
    int32_t aborted, at_20, minutes_0, minutes_20;
    int16_t new_user_aborts;
  };
  const Case kCases[] = {
      {"DK", 0, 1, 0, 0, 0},
      {"DD", 1, 0, 0, 0, 0},  // the call still open at the end is not counted
      {"DO", 1, 0, 0, 0, 0},  // Open, then a line with Off
      {"DS", 1, 0, 0, 0, 0},  // Open, then a separator
      {"DSS", 1, 0, 0, 0, 0},
      {"OS", 0, 0, 0, 0, 0},    // Off opens no call
      {"OK", 0, 1, 0, 0, 0},    // a security line counts from Idle too
      {"DKK", 0, 1, 0, 0, 0},   // a second security line is ignored
      {"DKSK", 0, 2, 0, 0, 0},  // after a separator it counts again
      {"DKD", 0, 1, 0, 0, 0},
      {"DKDS", 1, 1, 0, 0, 0},
      {"DKSD", 0, 1, 0, 0, 0},
      {"NS", 1, 0, 0, 0, 0},  // a new user's abort waits for the next dated line
      {"NSD", 1, 0, 0, 0, 1},
      {"NKD", 0, 1, 0, 0, 0},
      {"NN", 1, 0, 0, 0, 1},  // the last new user's abort is never settled
      {"NNN", 2, 0, 0, 0, 2},
      {"OM", 0, 0, 5, 0, 0},   // Off still sets the level to 0
      {"DMK", 0, 1, 5, 0, 0},  // minutes before the security line go to 0
      {"DKM", 0, 1, 0, 5, 0},
      {"DKMSM", 0, 1, 0, 10, 0},  // a separator keeps the level
      {"DKMDM", 0, 1, 5, 5, 0},
      {"D|D", 1, 0, 0, 0, 0},    // a call open across two logs
      {"DK|MK", 0, 1, 0, 5, 0},  // the next log goes on with the same call
      {"N|SD", 1, 0, 0, 0, 1},
      {"MKSDK", 0, 1, 0, 0, 0},  // lines before the first dated line are passed over
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.events);
    ScanRun run = ScanEvents(c.events);
    EXPECT_EQ(run.tables.level_calls[0], c.aborted);
    EXPECT_EQ(run.tables.level_calls[20], c.at_20);
    EXPECT_EQ(run.tables.level_minutes[0], c.minutes_0);
    EXPECT_EQ(run.tables.level_minutes[20], c.minutes_20);
    EXPECT_EQ(run.tables.new_user_aborts, c.new_user_aborts);
    EXPECT_FALSE(run.scan.call.login_pending && run.scan.call.security_counted);
  }
}

TEST(CallerLogScanner, SecurityLevelField) {
  struct Case {
    std::string_view field;  // after "      Caller Security:"
    size_t level;
  };
  const Case kCases[] = {
      {" 255", 255},   {" 999", 255}, {" 1000", 100}, {"", 0},      {"10", 0},   {" 007", 7},
      {" -5", 0},      {" -50", 0},   {" 1E9", 255},  {" 2E1", 20}, {" 2.5", 2}, {" 3.5", 4},
      {" 254.7", 254}, {" abc", 0},   {"  5 ", 5},    {" 1 2", 12},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.field));
    ScanRun run;
    run.Scan({{DatedLine("10-15-91 (19:20)"), SecurityLine(c.field), MinutesLine(" 4")}});
    EXPECT_EQ(run.tables.level_calls[c.level], 1);
    EXPECT_EQ(run.tables.level_minutes[c.level], 4);
    EXPECT_EQ(run.scan.call.current_level, static_cast<int16_t>(c.level));
  }
}

TEST(CallerLogScanner, MinutesAreAddedThenRoundedHalfToEven) {
  struct Case {
    std::vector<std::string_view> fields;
    int32_t expected;
  };
  const Case kCases[] = {
      {{" 10", " 12.5"}, 22},
      {{" 11", " 12.5"}, 24},
      {{" 0.5"}, 0},
      {{" 1.5"}, 2},
      {{" 1 5"}, 15},  // blanks inside the number are ignored
      {{" 5", " -5"}, 0},
      {{" x"}, 0},
      {{""}, 0},
      {{" 0.1", " 0.1", " 0.1", " 0.1", " 0.1"}, 0},  // each sum is rounded
      {{" 16777217"}, 16777216},                      // taken to single precision
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.expected);
    std::vector<std::string> log = {DatedLine("10-15-91 (19:20)"), SecurityLine(" 10")};
    for (std::string_view field : c.fields) log.push_back(MinutesLine(field));
    ScanRun run;
    run.Scan({log});
    EXPECT_EQ(run.tables.level_minutes[10], c.expected);
  }
}

TEST(CallerLogScanner, CallStampAndStampTexts) {
  struct Case {
    std::vector<std::string> dated;
    double first_stamp, last_stamp;
    std::string_view first_text, last_text;
  };
  const Case kCases[] = {
      {{DatedLine("12-31-99 (23:59)"), DatedLine("01-01-00 (00:05)")},
       1010005,
       9912312359,
       "01-01-00 (00:05)",
       "12-31-99 (23:59)"},
      {{DatedLine("10-15-91 ( 9:20)")},
       911015920,
       911015920,
       "10-15-91 ( 9:20)",
       "10-15-91 ( 9:20)"},
      {{"10-15-91"}, 911015, 911015, "10-15-91        ", "10-15-91        "},
      {{"10-15-91 (19:2"}, 911015192, 911015192, "10-15-91 (19:2  ", "10-15-91 (19:2  "},
      // Signs, points and letters among the digits: the numeric value of the
      // joined pieces.
      {{"1x-15-91 (19:20)"}, 911, 911, "1x-15-91 (19:20)", "1x-15-91 (19:20)"},
      {{"10-15-91 (19:2.)"}, 911015192, 911015192, "10-15-91 (19:2.)", "10-15-91 (19:2.)"},
      {{"10-15-9/ (19:20)"}, 9, 9, "10-15-9/ (19:20)", "10-15-9/ (19:20)"},
      {{"10-15-91 (19:2:)"}, 911015192, 911015192, "10-15-91 (19:2:)", "10-15-91 (19:2:)"},
      // Equal stamps: the first line read keeps its place.
      {{"10-15-91 (19:20) a", "10-15-91 (19:20) b"},
       9110151920,
       9110151920,
       "10-15-91 (19:20)",
       "10-15-91 (19:20)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.dated[0]);
    ScanRun run;
    run.Scan({c.dated});
    EXPECT_EQ(run.scan.first_stamp, c.first_stamp);
    EXPECT_EQ(run.scan.last_stamp, c.last_stamp);
    EXPECT_EQ(run.scan.first_text.view(), c.first_text);
    EXPECT_EQ(run.scan.last_text.view(), c.last_text);
  }
}

TEST(CallerLogScanner, DatedLineWordsAnywhereInTheLine) {
  struct Case {
    std::string line;
    bool new_user, off;
  };
  const std::string padding(40, 'x');
  const Case kCases[] = {
      {"10-15-91 (19:20) Node 1  NEW USER  Akron", true, false},
      {"10-15-91 (19:20) NEW USER", true, false},  // at the very end
      {"10-15-91 (19:20) NEW USE", false, false},  // cut short by the line end
      {"10-15-91 (19:20) NEW USERS", true, false},
      {"10-15-91 (19:20) NEW  USER", false, false},
      {"10-15-91 (19:20) new user", false, false},  // case matters
      {"10-15-91 (19:20) Off", false, true},
      {"10-15-91 (19:20) Of", false, false},
      {"10-15-91 (19:20) OFF", false, false},
      {"10-15-91 (19:20) NEOff NEW USER", true, true},
      {"10-NEW USER", true, false},  // inside the stamp too
      {"10-Off", false, true},
      {"Of-f5-91 (19:20)", false, false},
      {"10-15-91 (19:20) " + padding + "NEW USER" + padding + "Off", true, true},
      {"10-15-91 (19:20) " + padding + "NNNNNNNNNNNNNNNNNNNNNOOOOOOOOOOff", false, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    ScanRun run;
    // A first dated line, so that lines with odd stamps are counted too.
    run.Scan({{DatedLine("10-15-91 (19:19)"), c.line}});
    EXPECT_EQ(run.scan.call.new_user_pending, c.new_user);
    EXPECT_EQ(run.scan.call.login_pending, !c.off);
  }
}

TEST(CallerLogScanner, ShortMinutesLineIsIllegal) {
  ScanRun run;
  EXPECT_EQ(ErrorOf([&] {
              run.Scan({{DatedLine("10-15-91 (19:20)"), "  Min: 5"}}, 0, "  Min:");
            }),
            5);
  // Nineteen characters leave an empty minutes text, which reads as 0.
  ScanRun nineteen;
  std::string line = "  Min: 5" + std::string(11, ' ');
  EXPECT_EQ(ErrorOf([&] {
              nineteen.Scan({{DatedLine("10-15-91 (19:20)"), line}}, 0, "  Min:");
            }),
            0);
  EXPECT_EQ(nineteen.tables.level_minutes[0], 0);
}

TEST(CallerLogScanner, CountsThatWouldLeaveTheirRangeRaiseOverflow) {
  struct Case {
    std::string_view name;
    void (*preset)(LevelTables*);
    std::vector<std::string> log;
  };
  const Case kCases[] = {
      {"calls",
       [](LevelTables* t) { t->level_calls[20] = INT32_MAX; },
       {DatedLine("10-15-91 (19:20)"), SecurityLine(" 20")}},
      {"aborted",
       [](LevelTables* t) { t->level_calls[0] = INT32_MAX; },
       {DatedLine("10-15-91 (19:20)"), kSeparatorLine}},
      {"minutes",
       [](LevelTables* t) { t->level_minutes[20] = INT32_MAX - 2; },
       {DatedLine("10-15-91 (19:20)"), SecurityLine(" 20"), MinutesLine(" 3")}},
      {"negative minutes",
       [](LevelTables* t) { t->level_minutes[0] = INT32_MIN + 1; },
       {DatedLine("10-15-91 (19:20)"), MinutesLine(" -2")}},
      {"minutes beyond 32 bits",
       [](LevelTables*) {},
       {DatedLine("10-15-91 (19:20)"), MinutesLine(" 3E9")}},
      {"minutes beyond a float",
       [](LevelTables*) {},
       {DatedLine("10-15-91 (19:20)"), MinutesLine(" 1E39")}},
      {"minutes beyond a double",
       [](LevelTables*) {},
       {DatedLine("10-15-91 (19:20)"), MinutesLine(" 1E999")}},
      {"new users",
       [](LevelTables* t) { t->new_user_aborts = INT16_MAX; },
       {DatedLine("10-15-91 (19:20)", "NEW USER"), DatedLine("10-15-91 (19:21)")}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ScanRun run;
    c.preset(&run.tables);
    EXPECT_EQ(ErrorOf([&] { run.Scan({c.log}); }), 6);
  }
  // Right up to the limit is still fine.
  ScanRun run;
  run.tables.level_calls[20] = INT32_MAX - 1;
  run.tables.level_minutes[20] = INT32_MAX - 3;
  run.tables.new_user_aborts = INT16_MAX - 1;
  run.Scan({{DatedLine("10-15-91 (19:19)", "NEW USER"), DatedLine("10-15-91 (19:20)"),
             SecurityLine(" 20"), MinutesLine(" 3")}});
  EXPECT_EQ(run.tables.level_calls[20], INT32_MAX);
  EXPECT_EQ(run.tables.level_minutes[20], INT32_MAX);
  EXPECT_EQ(run.tables.new_user_aborts, INT16_MAX);
}

// Hands out its text, then fails the next read with Error(57).
class FailingSource : public ByteSource {
 public:
  explicit FailingSource(std::string text) : text_(std::move(text)) {}
  size_t Read(char* buffer, size_t size) override {
    if (done_) Raise(ErrorCode::kDeviceIoError);
    done_ = true;
    size_t count = std::min(size, text_.size());
    text_.copy(buffer, count);
    return count;
  }

 private:
  std::string text_;
  bool done_ = false;
};

TEST(CallerLogScanner, FailureNamesItsLineAndLeavesTheRowAsThatLineDid) {
  const std::vector<std::string> earlier_log = {DatedLine("10-15-91 (18:00)"), SecurityLine(" 10")};
  struct Case {
    std::string_view name;
    std::string log;  // the log that fails, read after earlier_log
    bool read_fails;  // at the log's end; else the lines raise
    std::string_view marker;
    double hist;
    int error;
    int64_t line;
    ProgressForm form;
    std::string_view last;
  };
  const Case kCases[] = {
      {"short minutes line",
       DatedLine("10-15-91 (19:20)") + "\r\n" + SecurityLine(" 10") + "\r\n      Min 5\r\n" +
           DatedLine("10-15-91 (19:40)") + "\r\n",
       false, "      Min", 0, 5, 3, ProgressForm::kCounting, "10-15-91 (19:20)"},
      // The dated line is counted, and shown, before its minutes fail.
      {"dated line read as a short minutes line",
       DatedLine("10-15-91 (19:20)") + "\r\n10-15-91 (19:40)\r\n" + SecurityLine(" 10") + "\r\n",
       false, "10-", 0, 5, 2, ProgressForm::kCounting, "10-15-91 (19:40)"},
      {"first line of the log", "      Min\r\n", false, "      Min", 0, 5, 1, ProgressForm::kNone,
       ""},
      {"read after whole lines", kSeparatorLine + "\r\n" + DatedLine("10-15-91 (19:20)") + "\r\n",
       true, kMarker, 0, 57, 3, ProgressForm::kCounting, "10-15-91 (19:20)"},
      {"read within a line",
       kSeparatorLine + "\r\n" + DatedLine("10-15-91 (19:20)") + "\r\n      Min", true, kMarker, 0,
       57, 3, ProgressForm::kCounting, "10-15-91 (19:20)"},
      {"read while lines are passed over",
       DatedLine("10-15-91 (17:20)") + "\r\n" + SecurityLine(" 10") + "\r\n", true, kMarker,
       9110151800, 57, 3, ProgressForm::kPassing, "10-15-91 (18:00)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ScanRun run;
    run.Scan({earlier_log}, c.hist, c.marker);
    const size_t shown_before = run.progress.shown.size();
    int error = ErrorOf([&] {
      if (c.read_fails) {
        FailingSource source(c.log);
        ScanCallerLog(&source, c.marker, c.hist, &run.scan, &run.tables, &run.progress);
      } else {
        StringSource source(c.log);
        ScanCallerLog(&source, c.marker, c.hist, &run.scan, &run.tables, &run.progress);
      }
    });
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(run.scan.error_line, c.line);
    if (c.form == ProgressForm::kNone) {
      EXPECT_EQ(run.progress.shown.size(), shown_before);
    } else {
      ASSERT_GT(run.progress.shown.size(), shown_before);
      EXPECT_EQ(run.progress.shown.back().form, c.form);
      EXPECT_EQ(run.progress.shown.back().last, c.last);
    }
  }
}

TEST(CallerLogScanner, HistoryStampSkipsWhatTheHistoryHolds) {
  const std::vector<std::string> old_log = {
      kSeparatorLine, DatedLine("10-15-91 (19:20)"), SecurityLine(" 10"), MinutesLine(" 25"),
      kSeparatorLine, DatedLine("10-15-91 (20:30)"), SecurityLine(" 20"), MinutesLine(" 7"),
  };
  // Another node, whose calls interleave in time with those of old_log.
  const std::vector<std::string> other_node = {
      kSeparatorLine, DatedLine("10-15-91 (19:50)"), SecurityLine(" 30"), MinutesLine(" 9"),
      kSeparatorLine, DatedLine("10-15-91 (20:40)"), SecurityLine(" 40"), MinutesLine(" 4"),
  };
  // A log whose last call goes on at the top of the next one.
  const std::vector<std::string> open_end = {kSeparatorLine, DatedLine("10-15-91 (20:30)"),
                                             SecurityLine(" 20")};
  const std::vector<std::string> continued = {MinutesLine(" 7"), kSeparatorLine,
                                              DatedLine("10-15-91 (19:50)"), SecurityLine(" 30"),
                                              MinutesLine(" 9")};
  struct Case {
    std::string_view name;
    double hist;
    std::vector<std::vector<std::string>> logs;
    int32_t at_10, at_20, at_30, at_40, minutes_20, minutes_0;
    // Every dated line is counted, passed over or not; minutes lines only
    // where they are counted.
    int64_t dated_lines, minutes_lines;
  };
  const Case kCases[] = {
      {"no history", 0, {old_log}, 1, 1, 0, 0, 7, 0, 2, 2},
      {"an equal stamp is skipped", 9110151920, {old_log}, 0, 1, 0, 0, 7, 0, 2, 1},
      {"one below", 9110151919, {old_log}, 1, 1, 0, 0, 7, 0, 2, 2},
      {"all held", 9110152030, {old_log}, 0, 0, 0, 0, 0, 0, 2, 0},
      {"no history, two nodes", 0, {old_log, other_node}, 1, 1, 1, 1, 7, 0, 4, 4},
      // Each log is judged by its own stamps, whatever the order of the logs.
      {"two nodes", 9110152000, {old_log, other_node}, 0, 1, 0, 1, 7, 0, 4, 2},
      {"two nodes, the other first", 9110152000, {other_node, old_log}, 0, 1, 0, 1, 7, 0, 4, 2},
      {"a log all held, after a newer one",
       9110152035,
       {other_node, old_log},
       0,
       0,
       0,
       1,
       0,
       0,
       4,
       1},
      // Lines before a log's first dated line belong to the last call read.
      {"head counted with its call", 9110152000, {open_end, continued}, 0, 1, 0, 0, 7, 0, 2, 1},
      {"head held with its call", 9110152030, {open_end, continued}, 0, 0, 0, 0, 0, 0, 2, 0},
      {"no history, head and older call", 0, {open_end, continued}, 0, 1, 1, 0, 7, 0, 2, 2},
      // Without history a later log is counted from its first line on, even
      // when its first dated line reads as stamp 0.
      {"no history, an undated stamp",
       0,
       {old_log, {"--------", MinutesLine(" 5")}},
       1,
       1,
       0,
       0,
       7,
       5,
       3,
       3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ScanRun run;
    run.Scan(c.logs, c.hist);
    EXPECT_EQ(run.tables.level_calls[10], c.at_10);
    EXPECT_EQ(run.tables.level_calls[20], c.at_20);
    EXPECT_EQ(run.tables.level_calls[30], c.at_30);
    EXPECT_EQ(run.tables.level_calls[40], c.at_40);
    EXPECT_EQ(run.tables.level_minutes[20], c.minutes_20);
    EXPECT_EQ(run.tables.level_minutes[0], c.minutes_0);
    EXPECT_EQ(run.tables.level_calls[0], 0);
    EXPECT_EQ(run.scan.dated_lines, c.dated_lines);
    EXPECT_EQ(run.scan.minutes_lines, c.minutes_lines);
  }
}

TEST(CallerLogScanner, StampsAndTextsTrackEveryLogAndSkippedLines) {
  // The run's first and last call and the history stamp to come are the
  // run's, while the skip test follows the log being read.
  const std::vector<std::string> late = {kSeparatorLine, DatedLine("10-15-91 (20:40)"),
                                         SecurityLine(" 40")};
  const std::vector<std::string> early = {
      kSeparatorLine, DatedLine("10-15-91 (19:20)"), SecurityLine(" 10"),
      kSeparatorLine, DatedLine("10-15-91 (19:50)"), SecurityLine(" 30")};
  ScanRun run;
  run.Scan({late, early}, 9110152000);
  EXPECT_EQ(run.scan.first_text.view(), "10-15-91 (19:20)");
  EXPECT_EQ(run.scan.last_text.view(), "10-15-91 (20:40)");
  EXPECT_EQ(run.scan.last_stamp, 9110152040.0);
  EXPECT_EQ(run.scan.log_stamp, 9110151950.0);
  EXPECT_EQ(run.tables.level_calls[40], 1);
  EXPECT_EQ(run.tables.level_calls[10] + run.tables.level_calls[30], 0);
  // The second log's lines were passed over: its row shows LastText alone.
  ASSERT_FALSE(run.progress.shown.empty());
  EXPECT_EQ(run.progress.shown.back().form, ProgressForm::kPassing);
  EXPECT_EQ(run.progress.shown.back().last, "10-15-91 (20:40)");
}

TEST(CallerLogScanner, FinalProgressFormPerLog) {
  const std::vector<std::string> calls = {DatedLine("10-15-91 (19:20)"), SecurityLine(" 10"),
                                          DatedLine("10-15-91 (19:30)"), SecurityLine(" 10")};
  const std::vector<std::string> undated = {kSeparatorLine, MinutesLine(" 3")};
  {
    SCOPED_TRACE("nothing dated yet: the lines are passed over");
    ScanRun run;
    run.Scan({undated});
    ASSERT_FALSE(run.progress.shown.empty());
    EXPECT_EQ(run.progress.shown.back().form, ProgressForm::kPassing);
    EXPECT_EQ(run.progress.shown.back().last, std::string(16, '\0'));
  }
  {
    SCOPED_TRACE("an empty log leaves the row alone");
    ScanRun run;
    run.Scan({{}});
    EXPECT_TRUE(run.progress.shown.empty());
  }
  {
    SCOPED_TRACE("all held by the history: passing form");
    ScanRun run;
    run.Scan({calls}, 9110151930);
    ASSERT_FALSE(run.progress.shown.empty());
    EXPECT_EQ(run.progress.shown.back().form, ProgressForm::kPassing);
    EXPECT_EQ(run.progress.shown.back().last, "10-15-91 (19:30)");
    EXPECT_EQ(run.tables.level_calls[10], 0);
  }
  {
    SCOPED_TRACE("passing, then counting");
    ScanRun run;
    run.Scan({calls}, 9110151920);
    ASSERT_FALSE(run.progress.shown.empty());
    EXPECT_EQ(run.progress.shown.back().form, ProgressForm::kCounting);
    EXPECT_EQ(run.progress.shown.back().first, "10-15-91 (19:20)");
    EXPECT_EQ(run.progress.shown.back().last, "10-15-91 (19:30)");
  }
  {
    SCOPED_TRACE("each log starts from a cleared row");
    ScanRun run;
    run.Scan({calls, undated, calls});
    // The undated log shows nothing on its own cleared screen.
    ASSERT_EQ(run.shown_per_log.size(), 3u);
    EXPECT_GT(run.shown_per_log[0], 0u);
    EXPECT_EQ(run.shown_per_log[1], run.shown_per_log[0]);
    EXPECT_GT(run.shown_per_log[2], run.shown_per_log[1]);
  }
  {
    SCOPED_TRACE("no observer");
    ScanState scan;
    LevelTables tables;
    std::string text = calls[0] + "\r\n" + calls[1];
    StringSource source(text);
    ScanCallerLog(&source, kMarker, 0, &scan, &tables, nullptr);
    EXPECT_EQ(tables.level_calls[10], 1);
  }
}

TEST(CallerLogScanner, LongLogReportsProgressAlongTheWay) {
  // Many skipped lines, then counted ones: every report within the log is a
  // passing form until counting begins, and the last one is the final form.
  std::vector<std::string> log = {DatedLine("10-15-91 (19:20)")};
  for (int i = 0; i < 100000; ++i) log.push_back("      Downloaded: FILE.ZIP");
  log.push_back(DatedLine("10-15-91 (19:40)"));
  for (int i = 0; i < 100000; ++i) log.push_back("      Downloaded: FILE.ZIP");
  ScanRun run;
  run.Scan({log}, 9110151930);
  ASSERT_GE(run.progress.shown.size(), 3u);
  EXPECT_EQ(run.progress.shown.front().form, ProgressForm::kPassing);
  EXPECT_EQ(run.progress.shown.front().last, "10-15-91 (19:20)");
  bool counting = false;
  for (const Shown& s : run.progress.shown) {
    if (s.form == ProgressForm::kCounting) counting = true;
    if (counting) {
      EXPECT_EQ(s.form, ProgressForm::kCounting);
    }
  }
  EXPECT_EQ(run.progress.shown.back().form, ProgressForm::kCounting);
  EXPECT_EQ(run.progress.shown.back().last, "10-15-91 (19:40)");
}

// Hands out its text in reads of random sizes.
class ChoppySource : public ByteSource {
 public:
  ChoppySource(std::string_view text, uint32_t seed) : text_(text), random_(seed) {}
  size_t Read(char* buffer, size_t size) override {
    size_t count = std::min({size, text_.size() - position_, size_t{1} + random_() % 70000});
    text_.copy(buffer, count, position_);
    position_ += count;
    return count;
  }

 private:
  std::string_view text_;
  std::mt19937 random_;
  size_t position_ = 0;
};

// The scanner gives the model's counts, stamps and per-call state, or the
// same error at the same line, for random runs of one to three logs with
// and without a history stamp, with each set of byte kernels the host runs.
TEST(CallerLogScanner, RandomRunsMatchTheModel) {
  std::vector<const ByteKernels*> sets;
  for (KernelSet set : {KernelSet::kPortable, KernelSet::kSse2, KernelSet::kAvx2}) {
    if (const ByteKernels* kernels = KernelsFor(set)) sets.push_back(kernels);
  }
  std::mt19937 random(1985);
  const std::string_view kMarkers[] = {kMarker, kMarker, "      Min", "10-"};
  int errors = 0;
  for (int round = 0; round < 300; ++round) {
    // The logs of nodes whose calls interleave in time, and a history that
    // ends among them.
    std::vector<std::string> logs(1 + random() % 3);
    for (std::string& log : logs) {
      int minute = static_cast<int>(random() % 600);
      // Now and then a log of several blocks and reads.
      const size_t lines = round % 25 == 0 ? 5000 + random() % 10000 : random() % 120;
      log = test::RandomCallerLog(random, lines, &minute);
    }
    const std::string_view marker = kMarkers[random() % std::size(kMarkers)];
    const double hist =
        round % 3 == 0 ? 0 : model::Stamp(test::StampAt(static_cast<int>(random() % 800)));
    const uint32_t seed = static_cast<uint32_t>(random());
    for (const ByteKernels* kernels : sets) {
      SCOPED_TRACE(testing::Message() << "round " << round << ", " << kernels->name);
      ScanState scan, model_scan;
      LevelTables tables, model_tables;
      DayTally days;
      model::Days model_days;
      scan.days = &days;
      bool failed = false;
      for (const std::string& log : logs) {
        ChoppySource source(log, seed);
        const int error = ErrorOf(
            [&] { ScanCallerLog(&source, marker, hist, &scan, &tables, nullptr, *kernels); });
        const int model_error = ErrorOf(
            [&] { model::ScanLog(log, marker, hist, &model_scan, &model_tables, &model_days); });
        ASSERT_EQ(error, model_error);
        if (error != 0) {
          ASSERT_EQ(scan.error_line, model_scan.error_line);
          ++errors;
          failed = true;
          break;
        }
        ASSERT_TRUE(model::SameState(scan, model_scan));
        ASSERT_TRUE(model::SameTables(tables, model_tables));
      }
      // Each count went to the day of its call's dated line.
      if (!failed) {
        CreditDay(scan.call.day, tables, &scan);
        ASSERT_EQ(days.Days(), model_days.Block());
      }
    }
  }
  // Both outcomes were met.
  EXPECT_GT(errors, 0);
  EXPECT_LT(errors, 300 * static_cast<int>(sets.size()));
}

}  // namespace
}  // namespace tierlog
