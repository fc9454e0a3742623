// A month of nightly runs on the sample board, in this process over the disk
// in memory with the clock set to each night: the logs as the nodes had
// written them by 04:15 of each day of March 1994 (31 runs), the history
// carried from night to night. The clean month stays quiet; each thing the
// history's one stamp cannot count ends a night with exit status 3 and its
// lines, and no night's counts go wrong before that night. Each night is run
// as a dry run first, which must end the same way with the same lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/stamp_time.h"
#include "run/driver.h"
#include "support/caller_log.h"
#include "support/end_lines.h"
#include "support/memory_environment.h"
#include "support/run_binary.h"

namespace tierlog::test {
namespace {

constexpr int kNights = 31;
constexpr std::string_view kWritten = "; history updated, report written\n";

// Night `n` (1 to 31) runs at 03-nn-94 (04:15): its stamp, YYMMDDHHMM.
long long NightStamp(int night) { return 9403000415LL + night * 10000LL; }

// What the nodes have written by a night, the second names of those files
// (a link's name and the log it names), and the configurations run that
// night, in order (file name and text; the first is TIERLOG.CFG, run with
// an empty tail).
struct Board {
  std::map<std::string, std::string> logs;
  std::map<std::string, std::string> links;
  std::vector<std::pair<std::string, std::string>> configs;
};

// What a night's runs gave.
struct Night {
  std::vector<int> statuses;  // each run's
  std::string err;            // all of their stderr, in order
  long long calls = 0;        // the totals of the last run's report
  long long minutes = 0;
};

// The sample configuration with `log_list` for its first line.
std::string ConfigWithList(std::string_view log_list) {
  const std::string config = SampleBoardFile("TIERLOG.CFG");
  return std::string(log_list) + config.substr(config.find("\r\n"));
}

// Node `node`'s log as it had written it by night `night`.
std::string NodeLog(int node, int night) {
  return LogUntil(SampleBoardFile("CALLER" + std::to_string(node)), NightStamp(night));
}

// The stamp text of `minute` (a MinuteNumber), as a dated line begins.
std::string StampTextOf(int64_t minute) {
  const CalendarMinute m = MinuteOfNumber(minute);
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%02d (%02d:%02d)", m.month, m.day, m.year % 100,
                m.hour, m.minute);
  return text;
}

// `log` with each dated line of a call begun from `from` on and before
// `until` (YYMMDDHHMM) stamped as `clock` shows that call's minute (a
// MinuteNumber): a node's clock that was wrong for that while.
std::string Restamp(std::string_view log, long long from, long long until,
                    const std::function<int64_t(int64_t)>& clock) {
  std::string out;
  for (size_t start = 0; start < log.size();) {
    size_t end = log.find("\r\n", start);
    end = end == std::string_view::npos ? log.size() : end + 2;
    std::string line(log.substr(start, end - start));
    if (line.size() >= 16 && line[2] == '-') {
      const std::string digits = line.substr(6, 2) + line.substr(0, 2) + line.substr(3, 2) +
                                 line.substr(10, 2) + line.substr(13, 2);
      const long long stamp = std::stoll(digits);
      if (stamp >= from && stamp < until) {
        line.replace(0, 16, StampTextOf(clock(StampMinutes(static_cast<double>(stamp), 1900))));
      }
    }
    out += line;
    start = end;
  }
  return out;
}

// `log` with `bytes` put before the separator line of its first call begun
// after `stamp`, if it has one by then.
std::string InsertBefore(std::string_view log, long long stamp, std::string_view bytes) {
  const std::string before = LogUntil(log, stamp);
  if (before.size() == log.size()) return std::string(log);
  size_t at = before.size();
  const size_t separator = before.rfind("\r\n*", at);
  if (separator != std::string::npos && before.find("\r\n", separator + 2) == std::string::npos) {
    at = separator + 2;
  }
  return std::string(log.substr(0, at)) + std::string(bytes) + std::string(log.substr(at));
}

// The sample board on night `night`: its three logs and its configuration.
Board SampleBoard(int night) {
  Board board;
  for (int node = 1; node <= 3; ++node)
    board.logs["CALLER" + std::to_string(node)] = NodeLog(node, night);
  board.configs = {{"TIERLOG.CFG", SampleBoardFile("TIERLOG.CFG")}};
  return board;
}

// The calls and minutes of the report's "Total for report:" line.
std::pair<long long, long long> ReportTotals(std::string_view report) {
  const size_t at = report.find("Total for report:");
  if (at == std::string_view::npos) return {-1, -1};
  long long calls = 0;
  long long minutes = 0;
  std::sscanf(std::string(report.substr(at + 17, 60)).c_str(), "%lld calls %lld minutes", &calls,
              &minutes);
  return {calls, minutes};
}

std::vector<Night> RunMonth(const std::function<Board(int night)>& board_of) {
  MemoryEnvironment env;
  std::vector<Night> nights;
  for (int night = 1; night <= kNights; ++night) {
    SCOPED_TRACE("night " + std::to_string(night));
    env.now = {1994, 3, night, 4, 15, 0};
    const Board board = board_of(night);
    for (const auto& [name, bytes] : board.logs) env.SetFile(name, bytes);
    for (const auto& [link, log] : board.links) env.native.AddLink(link, log);
    Night result;
    for (const auto& [name, text] : board.configs) {
      env.SetFile(name, text);
      const std::string tail = name == "TIERLOG.CFG" ? "" : name;
      env.err.clear();
      const int dry = RunTierlog("--dry-run " + tail, &env);
      const std::string dry_err = env.err;
      env.err.clear();
      result.statuses.push_back(RunTierlog(tail, &env));
      EXPECT_EQ(dry, result.statuses.back());
      EXPECT_EQ(dry_err, AsDryRunLines(env.err));
      result.err += env.err;
      env.out.clear();
    }
    std::tie(result.calls, result.minutes) =
        ReportTotals(env.Contents("SECURITY.RPT").value_or(""));
    nights.push_back(std::move(result));
  }
  return nights;
}

// The calls and minutes that the logs of `board` hold, each counted once:
// a run over them without a history.
std::pair<long long, long long> CountedOnce(const Board& board) {
  MemoryEnvironment env;
  for (const auto& [name, bytes] : board.logs) env.SetFile(name, bytes);
  std::string config = board.configs.back().second;
  config.erase(config.find("&SECURITY.HST\r\n"), 15);
  env.SetFile("TIERLOG.CFG", config);
  RunTierlog("", &env);
  return ReportTotals(env.Contents("SECURITY.RPT").value_or(""));
}

// The clean month, run once.
const std::vector<Night>& CleanMonth() {
  static const std::vector<Night> nights = RunMonth(SampleBoard);
  return nights;
}

TEST(NightlyMonth, CleanMonthIsQuietEveryNightAndCountsEachCallOnce) {
  const std::vector<Night>& nights = CleanMonth();
  for (int night = 1; night <= kNights; ++night) {
    SCOPED_TRACE("night " + std::to_string(night));
    const Night& n = nights[static_cast<size_t>(night - 1)];
    EXPECT_EQ(n.statuses, std::vector<int>{0});
    EXPECT_EQ(n.err, "");
    EXPECT_EQ(std::make_pair(n.calls, n.minutes), CountedOnce(SampleBoard(night)));
  }
  // The whole month's calls.
  EXPECT_EQ(nights.back().calls, 1133);
  EXPECT_EQ(nights.back().minutes, 14673);
}

// A situation of a month: the board it makes of each night, the first night
// it is told on with that night's stderr and the statuses of its runs, and
// the board of the calls really made (by default the sample board's).
struct Situation {
  std::string_view what;
  std::function<Board(int night)> board;
  int told_on;
  std::string err;
  std::vector<int> statuses = {3};
  std::function<Board(int night)> calls = SampleBoard;
  std::string_view every_later_night = "";  // what stderr holds on each night after
  bool quiet_after = false;                 // each night after ends with 0, nothing on stderr
};

// Runs the month of `s`: quiet up to the night it is told on, and no night
// before that with counts other than those of the calls really made. Gives
// its nights.
std::vector<Night> ExpectToldInTime(const Situation& s) {
  SCOPED_TRACE(s.what);
  const std::vector<Night> nights = RunMonth(s.board);
  int wrong_on = 0;  // the first night whose counts are not those of the calls
  for (int night = 1; night <= kNights && wrong_on == 0; ++night) {
    const Night& n = nights[static_cast<size_t>(night - 1)];
    if (std::make_pair(n.calls, n.minutes) != CountedOnce(s.calls(night))) wrong_on = night;
  }
  for (int night = 1; night < s.told_on; ++night) {
    SCOPED_TRACE("night " + std::to_string(night));
    const Night& n = nights[static_cast<size_t>(night - 1)];
    EXPECT_EQ(n.err, "");
    for (int status : n.statuses) EXPECT_EQ(status, 0);
  }
  const Night& told = nights[static_cast<size_t>(s.told_on - 1)];
  EXPECT_EQ(told.statuses, s.statuses);
  EXPECT_EQ(told.err, s.err);
  EXPECT_TRUE(wrong_on == 0 || wrong_on >= s.told_on) << "counts wrong from night " << wrong_on;
  for (int night = s.told_on + 1; night <= kNights && !s.every_later_night.empty(); ++night) {
    EXPECT_NE(nights[static_cast<size_t>(night - 1)].err.find(s.every_later_night),
              std::string::npos)
        << "night " << night;
  }
  for (int night = s.told_on + 1; night <= kNights && s.quiet_after; ++night) {
    SCOPED_TRACE("night " + std::to_string(night));
    const Night& n = nights[static_cast<size_t>(night - 1)];
    EXPECT_EQ(n.err, "");
    for (int status : n.statuses) EXPECT_EQ(status, 0);
  }
  return nights;
}

TEST(NightlyMonth, ALogReachedTwiceIsReadOnceEveryNight) {
  const std::string lost =
      ", read once; if the list meant another log there, that log's calls are not in this "
      "report, and once the history \"SECURITY.HST\" has moved past them they will not be "
      "counted later: mend the list and restore the history from its copy before the next run" +
      std::string(kWritten);
  const auto listed = [](std::string_view list, bool link) {
    return [=](int night) {
      Board board = SampleBoard(night);
      board.configs[0].second = ConfigWithList(list);
      if (link) board.links["CALLER4"] = "CALLER1";
      return board;
    };
  };
  const Situation kSituations[] = {
      {"CALLER,1,1,2,3",
       listed("CALLER,1,1,2,3", false),
       1,
       "tierlog: caller log \"CALLER1\" is named more than once in the list (only the first "
       "character after each comma counts)" +
           lost,
       {3},
       SampleBoard,
       "read once"},
      {"CALLER4 a link to CALLER1",
       listed("CALLER,1,2,3,4", true),
       1,
       "tierlog: caller log \"CALLER4\" is \"CALLER1\"" + lost,
       {3},
       SampleBoard,
       "read once"},
  };
  for (const Situation& s : kSituations) {
    // Each night counts each call once.
    const std::vector<Night> nights = ExpectToldInTime(s);
    for (size_t i = 0; i < nights.size(); ++i) {
      EXPECT_EQ(std::make_pair(nights[i].calls, nights[i].minutes),
                std::make_pair(CleanMonth()[i].calls, CleanMonth()[i].minutes))
          << s.what << ", night " << i + 1;
    }
  }
}

// The sample board with its list `log_list`, and another configuration of
// the list `other_list` (none: empty) run after it that keeps the same
// history and report.
Board WithLists(int night, std::string_view log_list, std::string_view other_list = "") {
  Board board = SampleBoard(night);
  board.configs[0].second = ConfigWithList(log_list);
  if (!other_list.empty()) board.configs.push_back({"OTHER.CFG", ConfigWithList(other_list)});
  return board;
}

// The sample board with node `node`'s log as `written` makes it of what the
// node wrote by the night.
Board WithNodeLog(int night, int node, const std::function<std::string(std::string)>& written) {
  Board board = SampleBoard(night);
  std::string& log = board.logs["CALLER" + std::to_string(node)];
  log = written(log);
  return board;
}

// A node whose clock showed `clock` of each minute from `from` on, before
// `until`.
std::function<Board(int)> NodeClock(int node, long long from, long long until,
                                    std::function<int64_t(int64_t)> clock) {
  return [=](int night) {
    return WithNodeLog(night, node,
                       [&](std::string log) { return Restamp(log, from, until, clock); });
  };
}

// The line of a dated line of `log`, line `line`, stamped `stamp` more than
// an hour after the run's clock `clock`, and the end of the run's line.
std::string AheadLine(std::string_view log, int line, std::string_view stamp,
                      std::string_view clock) {
  return "tierlog: caller log \"" + std::string(log) + "\", line " + std::to_string(line) +
         ", is stamped " + std::string(stamp) + ", more than an hour after this run's clock, " +
         std::string(clock) +
         ": the node's clock is ahead, or the line's date is wrong, and the history "
         "\"SECURITY.HST\" now holds a stamp that late: until the clock passes it, calls stamped "
         "before it will be passed over as held: set the clock right, restore the history from "
         "its copy and run again (guide section 7, \"Clocks and logs\")" +
         std::string(kWritten);
}

// The line of a dated line of `log` stamped more than an hour before
// `above`, the newest stamp above it in the log, and the end of the run's
// line.
std::string SetBackLine(std::string_view log, int line, std::string_view stamp,
                        std::string_view above) {
  return "tierlog: caller log \"" + std::string(log) + "\", line " + std::to_string(line) +
         ", is stamped " + std::string(stamp) + ", more than an hour before " + std::string(above) +
         " above it in the same log: the node's clock was set back or reset, or a date is "
         "mistyped, and calls stamped at or before the latest the history \"SECURITY.HST\" "
         "holds are passed over as held: set the clock right or mend the date, restore the "
         "history from its copy and run again (guide section 7, \"Clocks and logs\")" +
         std::string(kWritten);
}

constexpr long long kFromThenOn = 9999999999LL;

// The line of a log that the history has not read, whose calls from its
// first, `first`, up to the history's latest, `held`, were passed over;
// where `newest` is given, all of them were: the log added no call.
std::string NewToHistoryLine(std::string_view log, std::string_view first, std::string_view held,
                             std::string_view newest = "") {
  std::string line = "tierlog: caller log \"" + std::string(log) +
                     "\" is not among the logs that the history \"SECURITY.HST\" has read (its "
                     "ledger \"SECURITY.LDG\" lists them)";
  if (newest.empty()) {
    line += ": its calls from its first, " + std::string(first) + ", up to " + std::string(held) +
            ", the latest the history holds, were passed over as held";
  } else {
    line += ", and added no call: its calls, from " + std::string(first) + " up to " +
            std::string(newest) + ", are all stamped before " + std::string(held) +
            ", the latest the history holds, so all of them were passed over as held";
  }
  return line +
         " and are not in this report; if the log was read before under another name, nothing "
         "was lost; if another configuration with other logs shares the history, give each its "
         "own; else begin the history anew from the logs (guide section 7, \"No copy old enough: "
         "rebuilding from the logs\"), or restore a copy of it from before " +
         std::string(first) + " and run again" + std::string(kWritten);
}

// The line of a run none of whose logs' calls was new: they end at `end`,
// before the history's latest, 03-01-94 (04:13) on night 1.
std::string NothingNewLine(std::string_view end) {
  return "tierlog: no call of these caller logs was new: they end at " + std::string(end) +
         ", before the calls of the history \"SECURITY.HST\", which end at 03-01-94 (04:13); "
         "the history keeps its date and counts, and the report shows them: if these are not the "
         "board's current logs, point the configuration at those" +
         std::string(kWritten);
}

TEST(NightlyMonth, EachThingTheStampCannotCountIsToldBeforeTheCountsGoWrong) {
  // The third node's log, from an archive that ends on night 10, added to
  // the list on night 15: the calls of the month are those of the lists.
  const auto added_late = [](int night) {
    Board board = WithLists(night, night < 15 ? "CALLER,1,2" : "CALLER,1,2,3");
    board.logs["CALLER3"] = NodeLog(3, std::min(night, 10));
    return board;
  };
  // The third node's whole log, its calls from night 1 on, added to the
  // list on night 15: the history has not read it, as its ledger tells.
  const auto added_whole = [](int night) {
    return WithLists(night, night < 15 ? "CALLER,1,2" : "CALLER,1,2,3");
  };
  const Situation kSituations[] = {
      {"a node's date a day behind: it did not roll over at midnight",
       NodeClock(2, 9403110000, kFromThenOn, [](int64_t t) { return t - 1440; }), 11,
       SetBackLine("CALLER2", 1035, "03-10-94 (01:47)", "03-10-94 (23:27)")},
      {"a node's date a day ahead",
       NodeClock(3, 9403121200, kFromThenOn, [](int64_t t) { return t + 1440; }),
       13,
       AheadLine("CALLER3", 1112, "03-13-94 (15:33)", "03-13-94 (04:15)"),
       {3},
       SampleBoard,
       // The node's log holds calls of the last day stamped a day ahead.
       "more than an hour after this run's clock"},
      {"a node's clock put 3 hours ahead",
       NodeClock(1, 9403081200, kFromThenOn, [](int64_t t) { return t + 180; }), 10,
       AheadLine("CALLER1", 899, "03-10-94 (06:02)", "03-10-94 (04:15)")},
      {"a node's clock set back 3 hours between two calls",
       NodeClock(1, 9403080700, kFromThenOn, [](int64_t t) { return t - 180; }), 9,
       SetBackLine("CALLER1", 771, "03-08-94 (05:46)", "03-08-94 (06:52)")},
      {"a Ctrl-Z in a node's log, the node writing on after it",
       [](int night) {
         return WithNodeLog(night, 2,
                            [](std::string log) { return InsertBefore(log, 9403161200, "\x1a"); });
       },
       17,
       "tierlog: caller log \"CALLER2\" has 2799 bytes after its end-of-file mark (a Ctrl-Z), "
       "not read: their calls are not in this report, and once the history \"SECURITY.HST\" "
       "has moved past them they will not be counted later: take the Ctrl-Z out of the log "
       "(guide section 11) and restore the history from its copy before the next run" +
           std::string(kWritten)},
      {"one dated line with the year 99 among lines of 94",
       NodeClock(1, 9403100408, 9403100409,
                 [](int64_t t) {
                   CalendarMinute m = MinuteOfNumber(t);
                   m.year = 1999;
                   return MinuteNumber(m);
                 }),
       10,
       AheadLine("CALLER1", 907, "03-10-99 (04:08)", "03-10-94 (04:15)"),
       {3},
       SampleBoard,
       // The history ends in 1999 from then on: said on every run.
       "tierlog: history file \"SECURITY.HST\" ends at 03-10-99 (04:08), more than an hour "
       "after this run's clock, 03-"},
      {"a node dated 01-01-80 for two days",
       NodeClock(3, 9403200000, 9403220000,
                 [](int64_t t) {
                   return MinuteNumber({1980, 1, 1, 0, 0}) + t - MinuteNumber({1994, 3, 20, 0, 0});
                 }),
       20, SetBackLine("CALLER3", 1901, "01-01-80 (00:14)", "03-19-94 (23:32)")},
      // The line of a log that added nothing says that too.
      {"a node's log added to the list on night 15, its calls older than the history's",
       added_late,
       15,
       NewToHistoryLine("CALLER3", "03-01-94 (00:59)", "03-14-94 (04:00)", "03-09-94 (19:19)"),
       {3},
       added_late},
      {"a node's whole log added to the list on night 15",
       added_whole,
       15,
       NewToHistoryLine("CALLER3", "03-01-94 (00:59)", "03-14-94 (04:00)"),
       {3},
       added_whole,
       "",
       // The ledger's list holds it from then on.
       true},
      {"two configurations with other lists sharing the history",
       [](int night) { return WithLists(night, "CALLER,1,2", "CALLER,3"); },
       1,
       // The second configuration's log is not among those the history has read.
       NewToHistoryLine("CALLER3", "03-01-94 (00:59)", "03-01-94 (04:13)") +
           NothingNewLine("03-01-94 (01:41)"),
       {0, 3}},
      {"two configurations with lists that share a log",
       [](int night) { return WithLists(night, "CALLER,1,2", "CALLER,2,3"); },
       1,
       NewToHistoryLine("CALLER3", "03-01-94 (00:59)", "03-01-94 (04:13)") +
           NothingNewLine("03-01-94 (03:02)"),
       {0, 3}},
  };
  for (const Situation& s : kSituations) ExpectToldInTime(s);
}

}  // namespace
}  // namespace tierlog::test
