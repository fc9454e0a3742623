// End-to-end runs on copies of the sample board where the report is written
// but the run must tell the sysop what it could not count: exit status 3,
// one line on stderr per cause, and the report and TIERLOG.ERR as the counts
// make them. Each run is tried as a dry run first, which must end the same
// way and say that it wrote nothing.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "support/caller_log.h"
#include "support/end_lines.h"
#include "support/run_binary.h"

namespace tierlog::test {
namespace {

constexpr std::array<std::string_view, 3> kLogs = {"CALLER1", "CALLER2", "CALLER3"};
constexpr std::string_view kWritten = "; history updated, report written\n";

// The sample board in `dir`: its configuration (history SECURITY.HST, report
// SECURITY.RPT) and its three node logs of March 1994.
void WriteSampleBoard(const ScopedTempDir& dir) {
  dir.Write("TIERLOG.CFG", SampleBoardFile("TIERLOG.CFG"));
  for (std::string_view log : kLogs) dir.Write(std::string(log), SampleBoardFile(log));
}

// The three logs up to the middle of the month (the last call 03-15-94
// (11:42)).
void WriteFirstHalf(const ScopedTempDir& dir) {
  for (std::string_view log : kLogs) {
    dir.Write(std::string(log), LogUntil(SampleBoardFile(log), 9403151200));
  }
}

// The run in `dir`, after a dry run that must end the same way, with the
// same lines, saying that nothing was written.
RunResult RunWithDryRun(const ScopedTempDir& dir) {
  ScopedTempDir capture;
  RunResult dry = RunTierlogIn(dir.path(), {"--dry-run"}, capture.path());
  RunResult real = RunTierlogIn(dir.path(), {}, capture.path());
  EXPECT_EQ(dry.exit_status, real.exit_status);
  EXPECT_EQ(dry.err, AsDryRunLines(real.err));
  if (real.exit_status == 0 || real.exit_status == 3) {
    EXPECT_EQ(dry.out, dir.Read("SECURITY.RPT"));
  }
  return real;
}

// The board with `caller2` for its second node's log, run: ends with status
// 3 and `err`, or with 0 and nothing on stderr when `err` is empty; the
// report and history of `expected`'s board, TIERLOG.ERR not written, and the
// log as it was.
void ExpectCaller2Run(std::string_view caller2, const std::string& err,
                      const ScopedTempDir& expected) {
  ScopedTempDir dir;
  WriteSampleBoard(dir);
  dir.Write("CALLER2", std::string(caller2));
  RunResult run = RunWithDryRun(dir);
  EXPECT_EQ(run.exit_status, err.empty() ? 0 : 3);
  EXPECT_EQ(run.err, err);
  EXPECT_EQ(dir.Read("SECURITY.RPT"), expected.Read("SECURITY.RPT"));
  EXPECT_EQ(dir.Read("SECURITY.HST"), expected.Read("SECURITY.HST"));
  EXPECT_EQ(dir.Read("CALLER2"), caller2);
  EXPECT_FALSE(dir.Exists("TIERLOG.ERR")) << dir.Read("TIERLOG.ERR");
}

// A run that writes its report and says nothing.
void ExpectClean(const RunResult& run) {
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.err, "");
}

TEST(NoticeEndToEnd, LogThatHeldNoCallAmongGoodOnesIsTold) {
  // The report of the board with its second node's log emptied, as a
  // rotation leaves it: what the others count, without a word.
  ScopedTempDir emptied;
  WriteSampleBoard(emptied);
  emptied.Write("CALLER2", "");
  ExpectClean(RunWithDryRun(emptied));

  std::string converted = SampleBoardFile("CALLER2");
  for (size_t at = converted.find("\r\n"); at != std::string::npos; at = converted.find("\r\n")) {
    converted.erase(at, 1);
  }
  const std::string lost =
      ": its calls are not in this report, and once the history \"SECURITY.HST\" has moved past "
      "them they will not be counted later: restore the history from its copy before the next "
      "run";
  struct Case {
    std::string_view name;
    std::string caller2;
    std::string err;  // empty: the run is clean
  };
  const Case kCases[] = {
      {"line ends converted to LF", converted,
       "tierlog: caller log \"CALLER2\" reads as one line, and its line ends look converted (line "
       "feeds without carriage returns, where caller logs have CR LF)" +
           lost + std::string(kWritten)},
      {"a file that is no caller log", "Node 2 was down all month.\r\n",
       "tierlog: caller log \"CALLER2\" holds no dated line" + lost + std::string(kWritten)},
      {"a log zeroed by a crash", std::string(4096, '\0'),
       "tierlog: caller log \"CALLER2\" holds no dated line" + lost + std::string(kWritten)},
      {"nothing before its end-of-file mark", "\x1a", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ExpectCaller2Run(c.caller2, c.err, emptied);
  }
}

TEST(NoticeEndToEnd, CallsWithoutAMinutesLineAreTold) {
  // A history of the first half of the month, then the whole month with a
  // mistyped minutes marker: the second half's calls count, their minutes
  // do not.
  ScopedTempDir dir;
  WriteSampleBoard(dir);
  WriteFirstHalf(dir);
  ExpectClean(RunWithDryRun(dir));
  WriteSampleBoard(dir);
  std::string config = SampleBoardFile("TIERLOG.CFG");
  const size_t item = config.find("&SECURITY.HST\r\n");
  ASSERT_NE(item, std::string::npos);
  config.insert(item + 15, "%Minutes Usd:\r\n");
  dir.Write("TIERLOG.CFG", config);
  RunResult run = RunWithDryRun(dir);
  EXPECT_EQ(run.exit_status, 3);
  EXPECT_EQ(run.err,
            "tierlog: this run counted 588 calls and not one minutes line (a line beginning with "
            "\"      Minutes Usd:\"): the minutes of those calls are not in this report, and once "
            "the history \"SECURITY.HST\" holds the calls it will not take their minutes later: "
            "mend the marker (the % item of the configuration), restore the history from its "
            "copy and run again (guide section 7, \"A wrong minutes marker\")" +
                std::string(kWritten));
  EXPECT_FALSE(dir.Exists("TIERLOG.ERR")) << dir.Read("TIERLOG.ERR");

  // Its report is that of the same logs without the second half's minutes
  // lines, counted with the right marker.
  ScopedTempDir without;
  WriteSampleBoard(without);
  WriteFirstHalf(without);
  ExpectClean(RunWithDryRun(without));
  for (std::string_view log : kLogs) {
    const std::string whole = SampleBoardFile(log);
    const std::string first = LogUntil(whole, 9403151200);
    std::string second = whole.substr(first.size());
    for (size_t at = second.find("      Minutes Used:"); at != std::string::npos;
         at = second.find("      Minutes Used:")) {
      second.erase(at, second.find("\r\n", at) + 2 - at);
    }
    without.Write(std::string(log), first + second);
  }
  EXPECT_EQ(RunWithDryRun(without).exit_status, 3);
  EXPECT_EQ(dir.Read("SECURITY.RPT"), without.Read("SECURITY.RPT"));
  EXPECT_EQ(dir.Read("SECURITY.HST"), without.Read("SECURITY.HST"));
}

TEST(NoticeEndToEnd, LogsOlderThanTheHistoryLeaveItAsItWas) {
  ScopedTempDir dir;
  WriteSampleBoard(dir);
  ExpectClean(RunWithDryRun(dir));
  const std::string report = dir.Read("SECURITY.RPT");
  const std::string history = dir.Read("SECURITY.HST");

  // The logs cut to the first half, as an archive holds them: nothing is
  // new, the history keeps its date, and the report is the month's.
  WriteFirstHalf(dir);
  RunResult older = RunWithDryRun(dir);
  EXPECT_EQ(older.exit_status, 3);
  EXPECT_EQ(older.err,
            "tierlog: no call of these caller logs was new: they end at 03-15-94 (11:42), before "
            "the calls of the history \"SECURITY.HST\", which end at 03-30-94 (21:58); the "
            "history keeps its date and counts, and the report shows them: if these are not the "
            "board's current logs, point the configuration at those" +
                std::string(kWritten));
  EXPECT_EQ(dir.Read("SECURITY.HST"), history);
  EXPECT_EQ(dir.Read("SECURITY.RPT"), report);
  EXPECT_NE(report.find("03-01-94 (00:43) to 03-30-94 (21:58)"), std::string::npos) << report;
  EXPECT_FALSE(dir.Exists("TIERLOG.ERR")) << dir.Read("TIERLOG.ERR");

  // Back on the whole logs, each call is counted once.
  WriteSampleBoard(dir);
  ExpectClean(RunWithDryRun(dir));
  EXPECT_EQ(dir.Read("SECURITY.HST"), history);
  EXPECT_EQ(dir.Read("SECURITY.RPT"), report);
}

TEST(NoticeEndToEnd, DamagedHistoryIsTold) {
  // The history of the first half of the month, as a run writes it.
  ScopedTempDir first_half;
  WriteSampleBoard(first_half);
  WriteFirstHalf(first_half);
  ExpectClean(RunWithDryRun(first_half));
  const std::string sound = first_half.Read("SECURITY.HST");
  ASSERT_EQ(sound.size(), 2090u);
  auto changed = [&sound](size_t at, std::string_view bytes) {
    std::string history = sound;
    history.replace(at, bytes.size(), bytes);
    return history;
  };

  const std::string what =
      ": its counts, and this report's, cannot be trusted: restore it from its copy, or begin it "
      "anew from the logs, before the next run (guide section 7, \"A damaged history\")";
  struct Case {
    std::string_view name;
    std::string history;
    std::string wrong;  // what the line says is wrong
  };
  const Case kCases[] = {
      {"cut to 1000 bytes", sound.substr(0, 1000), "it is 1000 bytes, short of its record of 2090"},
      {"300 bytes of 0xFF", std::string(300, '\xff'),
       "it is 300 bytes, short of its record of 2090, a count of calls below 0, its last date is "
       "no date, its first date is no date, its last stamp is not that of its last date"},
      {"a text file", "My BBS: notes on the callers\r\n",
       "it is 30 bytes, short of its record of 2090, its last date is no date, its first date is "
       "no date, its last stamp is not that of its last date"},
      {"a negative count", changed(42 + 4 * 20, "\xfb\xff\xff\xff"), "a count of calls below 0"},
      {"a first date after the last", changed(24, "03-16-94 (08:00)"),
       "its first date is after its last"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    WriteSampleBoard(dir);
    dir.Write("SECURITY.HST", c.history);
    RunResult run = RunWithDryRun(dir);
    EXPECT_EQ(run.exit_status, 3);
    EXPECT_EQ(run.err, "tierlog: history file \"SECURITY.HST\" holds what no run writes (" +
                           c.wrong + ")" + what + std::string(kWritten));
    EXPECT_FALSE(dir.Exists("TIERLOG.ERR")) << dir.Read("TIERLOG.ERR");

    // The file is read as far as it goes, as before: a short one as if
    // zeros followed, which the report of the same bytes filled up shows.
    if (c.history.size() < 2090) {
      ScopedTempDir filled;
      WriteSampleBoard(filled);
      filled.Write("SECURITY.HST", c.history + std::string(2090 - c.history.size(), '\0'));
      RunTierlogIn(filled.path(), {});
      EXPECT_EQ(dir.Read("SECURITY.RPT"), filled.Read("SECURITY.RPT"));
    }
  }
}

TEST(NoticeEndToEnd, ALogReachedByTwoNamesIsReadOnce) {
  // The board's report and history, each call counted once.
  ScopedTempDir sound;
  WriteSampleBoard(sound);
  ExpectClean(RunWithDryRun(sound));
  const std::string config = SampleBoardFile("TIERLOG.CFG");
  const std::string rest = config.substr(config.find("\r\n"));
  const std::string lost =
      ", read once; if the list meant another log there, that log's calls are not in this "
      "report, and once the history \"SECURITY.HST\" has moved past them they will not be "
      "counted later: mend the list and restore the history from its copy before the next run";
  struct Case {
    std::string_view name;
    std::string_view list;
    std::string err;
  };
  const Case kCases[] = {
      {"a name again", "CALLER,1,1,2,3",
       "tierlog: caller log \"CALLER1\" is named more than once in the list (only the first "
       "character after each comma counts)" +
           lost + std::string(kWritten)},
      {"a symbolic link", "CALLER,1,2,3,4",
       "tierlog: caller log \"CALLER4\" is \"CALLER1\"" + lost + std::string(kWritten)},
      {"a hard link first", "CALLER,5,2,3,1",
       "tierlog: caller log \"CALLER1\" is \"CALLER5\"" + lost + std::string(kWritten)},
      {"another case", "CALLER,1,2,A,a",
       "tierlog: caller log \"CALLERa\" is \"CALLERA\"" + lost + std::string(kWritten)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    WriteSampleBoard(dir);
    std::filesystem::create_symlink("CALLER1", dir.File("CALLER4"));
    std::filesystem::create_hard_link(dir.File("CALLER1"), dir.File("CALLER5"));
    std::filesystem::create_hard_link(dir.File("CALLER3"), dir.File("CALLERA"));
    dir.Write("TIERLOG.CFG", std::string(c.list) + rest);
    RunResult run = RunWithDryRun(dir);
    EXPECT_EQ(run.exit_status, 3);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(dir.Read("SECURITY.RPT"), sound.Read("SECURITY.RPT"));
    EXPECT_EQ(dir.Read("SECURITY.HST"), sound.Read("SECURITY.HST"));
    EXPECT_FALSE(dir.Exists("TIERLOG.ERR")) << dir.Read("TIERLOG.ERR");
  }
}

TEST(NoticeEndToEnd, TextAfterACtrlZInALogIsTold) {
  // The second node's log with a Ctrl-Z in the middle of the month, as a
  // program that appended to it left it, and the node writing on after it.
  const std::string caller2 = SampleBoardFile("CALLER2");
  const std::string before = LogUntil(caller2, 9403151200);
  const std::string after = caller2.substr(before.size());
  ScopedTempDir cut;  // the report of what the text before the mark holds
  WriteSampleBoard(cut);
  cut.Write("CALLER2", before);
  ExpectClean(RunWithDryRun(cut));
  struct Case {
    std::string_view name;
    std::string caller2;
    std::string err;  // empty: the run is clean
  };
  const Case kCases[] = {
      {"text after the mark", before + "\x1a" + after,
       "tierlog: caller log \"CALLER2\" has " + std::to_string(after.size()) +
           " bytes after its end-of-file mark (a Ctrl-Z), not read: their calls are not in this "
           "report, and once the history \"SECURITY.HST\" has moved past them they will not be "
           "counted later: take the Ctrl-Z out of the log (guide section 11) and restore the "
           "history from its copy before the next run" +
           std::string(kWritten)},
      {"padding after the mark", before + "\x1a" + std::string(100, '\0') + "\x1a", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ExpectCaller2Run(c.caller2, c.err, cut);
  }
}

}  // namespace
}  // namespace tierlog::test
