// Whole runs in this process, on a disk held in memory: how each run ends,
// what it leaves in the error log and on stderr, and, for each injected
// fault, what stays of the history and the report.
#include "run/driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/ledger.h"
#include "run/command_line.h"
#include "run/usage.h"
#include "support/caller_log.h"
#include "support/end_lines.h"
#include "support/error_log_lines.h"
#include "support/file_sets.h"
#include "support/memory_environment.h"

namespace tierlog {
namespace {

using test::Call;
using test::DifferingFiles;
using test::ErrorLogBodies;
using test::MemoryEnvironment;
using test::NativeFault;

using Bodies = std::vector<std::string>;

// A board with a history and a hundred levels, so that its report is long.
std::string Config() {
  std::string config = "CALLER1\r\nREPORT.TXT\r\n&HIST.DAT\r\n@Fault board\r\n";
  for (int level = 10; level < 110; ++level) {
    config += std::to_string(level) + " Level " + std::to_string(level) + "\r\n";
  }
  return config + "*Members\r\n";
}

// The clock of MemoryEnvironment, as an error-log line begins.
constexpr std::string_view kStamp = "10-15-2000 19:20:00 ";
constexpr std::string_view kSee = "; see TIERLOG.ERR\n";
// Set for every run, so that the log is read in several pieces.
constexpr size_t kReadPiece = 64;

// The files after an earlier sound run, and a log that has grown since.
MemoryEnvironment EarlierRun() {
  MemoryEnvironment env;
  env.native.read_piece = kReadPiece;
  env.SetFile("TIERLOG.CFG", Config());
  env.SetFile("CALLER1", Call("10-15-91 (19:20)", 10, 25));
  EXPECT_EQ(RunTierlog("", &env), 0);
  EXPECT_EQ(env.err, "");
  env.SetFile("CALLER1", Call("10-15-91 (19:20)", 10, 25) + Call("10-16-91 (08:05)", 10, 5));
  return env;
}

// What a file holds when the first `count` bytes of its new contents (all
// of them: SIZE_MAX) were written over its old ones.
std::string Mixed(const std::string& old_bytes, const std::string& new_bytes, size_t count) {
  if (count >= new_bytes.size()) return new_bytes;
  return new_bytes.substr(0, count) + (old_bytes.size() > count ? old_bytes.substr(count) : "");
}

constexpr std::string_view kSoundConfig =
    "CALLER,1,2,3\r\nREPORT.TXT\r\n@Test board\r\n10 Users\r\n*Members\r\n";

// The bodies of the lines of the error log in `env`.
Bodies LogBodies(const MemoryEnvironment& env) {
  return ErrorLogBodies(env.Contents("TIERLOG.ERR").value_or(""));
}

TEST(Driver, MissingConfigurationNameIsLoggedUpperCased) {
  MemoryEnvironment env;
  RunTierlog("none.cfg /g", &env);
  EXPECT_EQ(LogBodies(env), (Bodies{" 53  File not found: NONE.CFG"}));
}

TEST(Driver, MissingLogIsSkippedAndTheOthersRead) {
  MemoryEnvironment env;
  env.SetFile("TIERLOG.CFG", std::string(kSoundConfig));
  env.SetFile("CALLER1", Call("10-15-91 (19:20)", 10, 25));
  env.SetFile("CALLER3", Call("10-16-91 (08:05)", 10, 5));
  EXPECT_EQ(RunTierlog("", &env), 3);
  EXPECT_EQ(LogBodies(env), (Bodies{" 53  File not found: CALLER2"}));
  const std::string report = env.Contents("REPORT.TXT").value_or("");
  EXPECT_NE(report.find("10-15-91 (19:20) to 10-16-91 (08:05)"), std::string::npos) << report;
}

TEST(Driver, ReportWithoutSomeLogsEndsWithStatus3AndOneLineNamingThemAll) {
  // A typo in the list (4 for 3) and a node whose log is gone: the report
  // holds node 2's calls only, and the history moves past the others'.
  MemoryEnvironment env;
  env.SetFile("TIERLOG.CFG",
              "NODES\\CALLER,1,2,4,1\r\nREPORT.TXT\r\n&HIST.DAT\r\n10 Users\r\n*Members\r\n");
  env.SetFile("NODES\\CALLER2", Call("10-15-91 (19:20)", 10, 25));
  env.SetFile("NODES\\CALLER3", Call("10-15-91 (18:00)", 10, 5));
  EXPECT_EQ(RunTierlog("", &env), 3);
  EXPECT_EQ(env.err,
            "tierlog: caller logs \"NODES\\CALLER1\" and \"NODES\\CALLER4\" not found (looked for "
            "in \"/board/NODES\"): their calls are not in this report, and once the history "
            "\"HIST.DAT\" has moved past them they will not be counted later: restore the history "
            "from its copy before the next run; history updated, report written; see "
            "TIERLOG.ERR\n");
  EXPECT_EQ(LogBodies(env),
            (Bodies{" 53  File not found: NODES\\CALLER1", " 53  File not found: NODES\\CALLER4",
                    " 53  File not found: NODES\\CALLER1"}));
  EXPECT_EQ(env.Contents("HIST.DAT").value_or("").size(), 2090u);
  const std::string report = env.Contents("REPORT.TXT").value_or("");
  EXPECT_NE(report.find("Total for report:           1 calls"), std::string::npos) << report;

  // Once the list is mended, the log the typo left out is one the history
  // has not read, and its call older than the history's latest was passed
  // over: said once; the run after ends with 0 and says nothing.
  env.SetFile("TIERLOG.CFG",
              "NODES\\CALLER,2,3\r\nREPORT.TXT\r\n&HIST.DAT\r\n10 Users\r\n*Members\r\n");
  env.err.clear();
  EXPECT_EQ(RunTierlog("", &env), 3);
  EXPECT_TRUE(env.err.starts_with(
      "tierlog: caller log \"NODES\\CALLER3\" is not among the logs that the history "
      "\"HIST.DAT\" has read (its ledger \"HIST.LDG\" lists them): its calls from its first, "
      "10-15-91 (18:00), up to 10-15-91 (19:20), the latest the history holds, were passed over"))
      << env.err;
  env.err.clear();
  EXPECT_EQ(RunTierlog("", &env), 0);
  EXPECT_EQ(env.err, "");
}

// Each run that writes the history appends its block to the history's
// ledger: the days this run counted, the stamps it leads from and to, and
// the logs the history has read. A history whose ledger is gone starts a
// new one, which holds the days from then on and knows only the logs its
// run read: a log added that night is recorded, and told of by no line.
TEST(Driver, EachRunAppendsItsDaysToTheLedgerAndAHistoryWithoutOneStartsANewOne) {
  MemoryEnvironment env = EarlierRun();
  const std::string header(kLedgerHeader);
  // The run's time, with its year in full, as the clock gives it.
  auto run_at = [&env] {
    return std::to_string(env.now.year) + "10" + std::to_string(env.now.day) + "1920";
  };
  const std::string first_block =
      "10-15-91,10,1,25,,,,,\r\n,,,,,0,9110151920," + run_at() + ",CALLER1\r\n";
  EXPECT_EQ(env.Contents("HIST.LDG"), header + first_block);

  // A night on, with a new-user abort on a day of its own.
  env.SetFile("CALLER1", Call("10-15-91 (19:20)", 10, 25) + Call("10-16-91 (08:05)", 10, 5) +
                             "10-17-91 (09:00) Node 1 NEW USER\r\n" +
                             Call("10-17-91 (09:30)", 20, 4));
  env.now.day = 17;
  EXPECT_EQ(RunTierlog("", &env), 0) << env.err;
  const std::string second_block =
      "10-16-91,10,1,5,,,,,\r\n10-17-91,0,1,0,,,,,\r\n10-17-91,20,1,4,,,,,\r\n"
      "10-17-91,,,,1,,,,\r\n,,,,,9110151920,9110170930," +
      run_at() + ",CALLER1\r\n";
  EXPECT_EQ(env.Contents("HIST.LDG"), header + first_block + second_block);

  // A ledger moved aside: the next run begins a new one with its own days.
  // A log added to the list that night, with a call older than the
  // history's, is not told of: the new ledger knows no list to miss it from.
  env.native.disk.directories[""].erase("HIST.LDG");
  std::string config = Config();
  config.replace(0, config.find("\r\n"), "CALLER,1,2");
  env.SetFile("TIERLOG.CFG", config);
  env.SetFile("CALLER1", env.Contents("CALLER1").value_or("") + Call("10-18-91 (07:00)", 20, 3));
  env.SetFile("CALLER2", Call("10-16-91 (12:00)", 30, 6) + Call("10-18-91 (06:00)", 30, 2));
  env.now.day = 18;
  EXPECT_EQ(RunTierlog("", &env), 0) << env.err;
  EXPECT_EQ(env.err, "");
  const std::string third_block =
      "10-18-91,20,1,3,,,,,\r\n10-18-91,30,1,2,,,,,\r\n"
      ",,,,,9110170930,9110180700," +
      run_at() + ",\"CALLER1,CALLER2\"\r\n";
  EXPECT_EQ(env.Contents("HIST.LDG"), header + third_block);

  // The next night the list is known: a log added then, whose first call
  // is older than the history's latest, is told of, once, with the calls
  // the history passed over; the list then holds it.
  config.replace(0, config.find("\r\n"), "CALLER,1,2,3");
  env.SetFile("TIERLOG.CFG", config);
  const auto grow = [&env](std::string_view log, std::string_view stamp) {
    env.SetFile(std::string(log),
                env.Contents(std::string(log)).value_or("") + Call(std::string(stamp), 40, 1));
  };
  env.SetFile("CALLER3", Call("10-17-91 (10:00)", 40, 7));
  for (std::string_view log : {"CALLER1", "CALLER2", "CALLER3"}) grow(log, "10-19-91 (05:00)");
  env.now.day = 19;
  const std::string told =
      "tierlog: caller log \"CALLER3\" is not among the logs that the history \"HIST.DAT\" has "
      "read (its ledger \"HIST.LDG\" lists them): its calls from its first, 10-17-91 (10:00), "
      "up to 10-18-91 (07:00), the latest the history holds, were passed over as held and are "
      "not in this report; if the log was read before under another name, nothing was lost; "
      "if another configuration with other logs shares the history, give each its own; else "
      "begin the history anew from the logs (guide section 7, \"No copy old enough: rebuilding "
      "from the logs\"), or restore a copy of it from before 10-17-91 (10:00) and run again; "
      "history updated, report written\n";
  EXPECT_EQ(RunTierlog("--dry-run", &env), 3);
  EXPECT_EQ(env.err, test::AsDryRunLines(told));
  EXPECT_EQ(env.Contents("HIST.LDG"), header + third_block);
  env.err.clear();
  EXPECT_EQ(RunTierlog("", &env), 3);
  EXPECT_EQ(env.err, told);
  EXPECT_NE(env.Contents("HIST.LDG").value_or("").find(",\"CALLER1,CALLER2,CALLER3\"\r\n"),
            std::string::npos);
  for (std::string_view log : {"CALLER1", "CALLER2", "CALLER3"}) grow(log, "10-20-91 (05:00)");
  env.now.day = 20;
  env.err.clear();
  EXPECT_EQ(RunTierlog("", &env), 0);
  EXPECT_EQ(env.err, "");
}

// A ledger that holds rows no run writes, in a block the history has
// reached, is left as it is and gets no block; the history and the report
// are written, and the run ends with 3 and a line that says what to do.
TEST(Driver, ADamagedLedgerGetsNoBlockAndANotice) {
  MemoryEnvironment env = EarlierRun();
  const std::string damaged =
      std::string(kLedgerHeader) +
      "10-15-91,10,one,25,,,,,\r\n,,,,,0,9110151920,199110151920,CALLER1\r\n";
  env.SetFile("HIST.LDG", damaged);
  const std::optional<std::string> history = env.Contents("HIST.DAT");
  EXPECT_EQ(RunTierlog("", &env), 3);
  EXPECT_EQ(env.err,
            "tierlog: ledger \"HIST.LDG\" is damaged at line 2 (a level, calls or minutes that "
            "are out of their range or no numbers), which no run writes: this run's days were not "
            "added to it: move it aside, and the next run begins a new one, which holds the days "
            "from then on (guide section 14); history updated, report written\n");
  EXPECT_EQ(env.Contents("HIST.LDG"), damaged);
  EXPECT_NE(env.Contents("HIST.DAT"), history);
  const std::string report = env.Contents("REPORT.TXT").value_or("");
  EXPECT_NE(report.find("10-15-91 (19:20) to 10-16-91 (08:05)"), std::string::npos) << report;
}

TEST(Driver, AllLogsMissingAborts) {
  MemoryEnvironment env;
  env.SetFile("TIERLOG.CFG", std::string(kSoundConfig));
  EXPECT_EQ(RunTierlog("", &env), 1);
  EXPECT_EQ(LogBodies(env),
            (Bodies{" 53  File not found: CALLER1", " 53  File not found: CALLER2",
                    " 53  File not found: CALLER3", "Aborting - Caller file(s) not found"}));
  EXPECT_FALSE(env.Contents("REPORT.TXT"));
  EXPECT_NE(env.out.find("*** Aborting -- No caller file(s) processed ***"), std::string::npos)
      << env.out;
}

TEST(Driver, ErrorLogLineReplacesACtrlZMark) {
  MemoryEnvironment env;
  env.SetFile("TIERLOG.ERR", "old line\r\n\x1a");
  RunTierlog("", &env);
  const std::string log = env.Contents("TIERLOG.ERR").value_or("");
  ASSERT_EQ(log.substr(0, 10), "old line\r\n");
  EXPECT_EQ(log.find('\x1a'), std::string::npos);
  EXPECT_EQ(log.substr(30), " 53  File not found: TIERLOG.CFG\r\n");
}

TEST(Driver, ErrorLogWithoutMarkIsAppendedTo) {
  MemoryEnvironment env;
  std::string old(298, 'x');
  old[10] = '\x1a';  // not within the last 128 bytes
  old += "\r\n";
  env.SetFile("TIERLOG.ERR", old);
  RunTierlog("", &env);
  const std::string log = env.Contents("TIERLOG.ERR").value_or("");
  EXPECT_EQ(log.substr(0, 300), old);
  EXPECT_EQ(log.substr(320), " 53  File not found: TIERLOG.CFG\r\n");
}

// Each end of a run: its exit status, all of stderr, the lines it leaves in
// the error log, and what the screen shows. A report is there exactly when
// the run ends with 0.
TEST(Driver, EachEndGivesItsExitStatusAndSaysWhyOnStderr) {
  struct Case {
    std::string name;
    std::string config;  // TIERLOG.CFG; empty: none
    std::string log;     // CALLER1; empty: none
    int exit_status;
    std::string err;     // all of stderr
    Bodies bodies;       // the error log's lines
    std::string screen;  // a text the screen shows; empty: stdout stays empty
  };
  const std::string call = Call("10-15-91 (19:20)", 10, 25);
  const std::string see_log = "; see TIERLOG.ERR\n";
  const Case cases[] = {
      {"report written",
       "CALLER1\r\nREPORT.TXT\r\n&HIST.DAT\r\n10 Users\r\n*Members\r\n",
       call,
       0,
       "",
       {},
       "Processing: CALLER1"},
      {"report written with configuration warnings",
       "CALLER1\r\nREPORT.TXT\r\n10 Users\r\n*Members\r\n20 Extra\r\n",
       call,
       0,
       "",
       {"Configuration Error in: TIERLOG.CFG"},
       "*** Missing last Subcategory Total Definition ***"},
      {"level defined twice",
       "CALLER1\r\nREPORT.TXT\r\n10 Users\r\n10 Again\r\n*Members\r\n",
       call,
       0,
       "",
       {"Configuration Error in: TIERLOG.CFG"},
       "*** Security Level(s) defined more than once ***"},
      {"configuration not found",
       "",
       call,
       2,
       "tierlog: error 53 (file not found) opening configuration file \"TIERLOG.CFG\" (looked "
       "for in \"/board\"); nothing written" +
           see_log,
       {" 53  File not found: TIERLOG.CFG"},
       ""},
      {"configuration with Unix line ends",
       "CALLER1\nREPORT.TXT\n10 Users\n*Members\n",
       call,
       2,
       "tierlog: error 62 (input past end of file) reading configuration file \"TIERLOG.CFG\", "
       "line 1; the first line of \"TIERLOG.CFG\" runs past a line feed: its line ends look "
       "converted (the configuration needs CR LF); nothing written" +
           see_log,
       {" 62  Terminal Error "},
       ""},
      {"configuration whose first line alone has a Unix line end",
       "CALLER1\nREPORT.TXT\r\n10 Users\r\n*Members\r\n",
       call,
       1,
       "tierlog: no caller log processed: \"CALLER1\u25d9REPORT.TXT\" not found (looked for in "
       "\"/board\"); the first line of \"TIERLOG.CFG\" runs past a line feed: its line ends look "
       "converted (the configuration needs CR LF); nothing written" +
           see_log,
       {" 53  File not found: CALLER1\nREPORT.TXT", "Aborting - Caller file(s) not found"},
       "*** Aborting -- No caller file(s) processed ***"},
      {"level entry without description",
       "CALLER1\r\nREPORT.TXT\r\n10\r\n*Members\r\n",
       call,
       2,
       "tierlog: error 5 (illegal function call) reading configuration file \"TIERLOG.CFG\", "
       "line 3; nothing written" +
           see_log,
       {" 5  Terminal Error "},
       ""},
      {"level entry without description at the end",
       "CALLER1\r\nREPORT.TXT\r\n10",
       call,
       2,
       "tierlog: error 5 (illegal function call) reading configuration file \"TIERLOG.CFG\", "
       "line 3; nothing written" +
           see_log,
       {" 5  Terminal Error "},
       ""},
      {"caller log with Unix line ends",
       "CALLER1\r\nREPORT.TXT\r\n&HIST.DAT\r\n10 Users\r\n*Members\r\n",
       "*****\n10-15-91 (19:20) Node 1  JOHN DOE\n      Caller Security: 10\n",
       1,
       "tierlog: no caller log processed: \"CALLER1\" holds no dated line, and its line ends look "
       "converted (line feeds without carriage returns, where caller logs have CR LF); nothing "
       "written" +
           see_log,
       {"Aborting - Caller file(s) not found"},
       "*** Aborting -- No caller file(s) processed ***"},
      {"report named like the history",
       "CALLER1\r\nHIST.DAT\r\n&HIST.DAT\r\n10 Users\r\n*Members\r\n",
       call,
       2,
       "tierlog: error 55 (file already open) checking history name \"HIST.DAT\": it leads to "
       "the same file as the report \"HIST.DAT\"; nothing written" +
           see_log,
       {" 55  Terminal Error "},
       ""},
      {"empty log list",
       "\r\nREPORT.TXT\r\n10 Users\r\n*Members\r\n",
       call,
       2,
       "tierlog: error 52 (bad file name or number) opening caller log (empty name); nothing "
       "written" +
           see_log,
       {" 52  Terminal Error "},
       ""},
      {"short minutes marker meets a short line",
       "CALLER1\r\nREPORT.TXT\r\n%Min\r\n10 Users\r\n*Members\r\n",
       call + "      Min 5\r\n",
       2,
       "tierlog: error 5 (illegal function call) reading caller log \"CALLER1\", line 5; nothing "
       "written" +
           see_log,
       {" 5  Terminal Error "},
       "Processing: CALLER1"},
      {"nothing processed",
       "CALLER1\r\nREPORT.TXT\r\n&HIST.DAT\r\n10 Users\r\n*Members\r\n",
       "",
       1,
       "tierlog: no caller log processed: \"CALLER1\" not found (looked for in \"/board\"); "
       "nothing written" +
           see_log,
       {" 53  File not found: CALLER1", "Aborting - Caller file(s) not found"},
       "*** Aborting -- No caller file(s) processed ***"},
      {"logs without dated lines",
       "CALLER1\r\nREPORT.TXT\r\n10 Users\r\n*Members\r\n",
       "just text\r\n      Minutes Used: 5\r\n",
       1,
       "tierlog: no caller log processed: \"CALLER1\" holds no dated line; nothing written" +
           see_log,
       {"Aborting - Caller file(s) not found"},
       "*** Aborting -- No caller file(s) processed ***"},
      {"no minutes",
       "CALLER1\r\nREPORT.TXT\r\n&HIST.DAT\r\n10 Users\r\n*Members\r\n",
       "*****\r\n10-15-91 (19:20) Node 1  JOHN DOE\r\n      Caller Security: 10\r\n",
       1,
       "tierlog: no minutes found (looked for lines beginning with \"      Minutes Used:\"); "
       "history updated: \"HIST.DAT\" now holds this run's calls without their minutes, so restore "
       "it from its copy or delete it before the next run with a corrected marker; no report "
       "written\n",
       {},
       "*** Unable to accumulate time - no time used entries found ***"},
      {"empty report name",
       "CALLER1\r\n\r\n&HIST.DAT\r\n10 Users\r\n*Members\r\n",
       call,
       2,
       "tierlog: error 52 (bad file name or number) creating report (empty name); history "
       "updated, no report written" +
           see_log,
       {" 52  Terminal Error "},
       "Processing: CALLER1"},
      {"no subcategory item",
       "CALLER1\r\nREPORT.TXT\r\n10 Users\r\n",
       call,
       2,
       "tierlog: error 11 (division by zero) writing report \"REPORT.TXT\"; nothing written" +
           see_log,
       {"Configuration Error in: TIERLOG.CFG", " 11  Terminal Error "},
       "*** Missing last Subcategory Total Definition ***"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryEnvironment env;
    if (!c.config.empty()) env.SetFile("TIERLOG.CFG", c.config);
    if (!c.log.empty()) env.SetFile("CALLER1", c.log);
    EXPECT_EQ(RunTierlog("", &env), c.exit_status);
    EXPECT_EQ(env.err, c.err);
    EXPECT_EQ(LogBodies(env), c.bodies);
    // The line sends the sysop to TIERLOG.ERR only when the run wrote to it.
    if (c.exit_status != 0) {
      EXPECT_EQ(env.err.find("see TIERLOG.ERR") != std::string::npos, !c.bodies.empty());
    }
    if (c.screen.empty()) {
      EXPECT_EQ(env.out, "");
    } else {
      EXPECT_NE(env.out.find(c.screen), std::string::npos) << env.out;
    }
    EXPECT_EQ(env.Contents("REPORT.TXT").has_value(), c.exit_status == 0);
  }
}

// A sound board with a history, so that a real run would change files.
void WriteBoard(MemoryEnvironment* env) {
  env->SetFile("TIERLOG.CFG", "CALLER1\r\nREPORT.TXT\r\n&HIST.DAT\r\n10 Users\r\n*Members\r\n");
  env->SetFile("CALLER1", Call("10-15-91 (19:20)", 10, 25));
}

TEST(Driver, HelpAndVersionInEverySpellingTouchNoFile) {
  struct Case {
    std::string tail;
    std::string out;
  };
  const Case cases[] = {
      {"--help", UsageText()},
      {"--HELP", UsageText()},
      {"--Help /G", UsageText()},
      {"-h", UsageText()},
      {"-H", UsageText()},
      {"-?", UsageText()},
      {"/?", UsageText()},
      {"  /?", UsageText()},
      // "/?" and --help wherever they stand, as the switches are found.
      {"MY.CFG /?", UsageText()},
      {"/G/?", UsageText()},
      {"--dry-run /S /?", UsageText()},
      {"MY.CFG --Help", UsageText()},
      {"--frob --help", UsageText()},
      {"--view /?", UsageText()},
      {"MY.CFG --version", std::string(kVersionBanner)},
      {"--version", std::string(kVersionBanner)},
      {"--VERSION", std::string(kVersionBanner)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    MemoryEnvironment env;
    WriteBoard(&env);
    EXPECT_EQ(RunTierlog(c.tail, &env), 0);
    EXPECT_EQ(env.out, c.out);
    EXPECT_EQ(env.err, "");
    EXPECT_EQ(env.native.calls, std::vector<std::string>{});  // not even a look at a file
  }
}

TEST(Driver, UnknownOptionIsOneLineAndTheShortUsageAndTouchesNothing) {
  struct Case {
    std::string_view tail;
    std::string_view line;  // the first line on stderr
  };
  const Case cases[] = {
      {"--frob", "tierlog: unknown option --frob"},
      {"--Verbose /G", "tierlog: unknown option --Verbose"},
      {"--", "tierlog: unknown option --"},
      {"--help=yes", "tierlog: unknown option --help=yes"},
      // A first word that begins with "-" is no configuration name.
      {"-v", "tierlog: unknown option -v"},
      {"-x MY.CFG", "tierlog: unknown option -x"},
      {"-", "tierlog: unknown option -"},
      // A "--" word further on: a mistyped --dry-run must not start a real run.
      {"TIERLOG.CFG --dryrun", "tierlog: unknown option --dryrun"},
      {"/G --Dry_Run", "tierlog: unknown option --Dry_Run"},
      {"--dry-run MY.CFG --frob", "tierlog: unknown option --frob"},
      {"MY.CFG --view REPORT.TXT", "tierlog: --view must be the first word of the command line"},
      {"MY.CFG --HTML REPORT.TXT", "tierlog: --HTML must be the first word of the command line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    MemoryEnvironment env;
    WriteBoard(&env);
    EXPECT_EQ(RunTierlog(c.tail, &env), 2);
    EXPECT_EQ(env.out, "");
    EXPECT_EQ(env.err, std::string(c.line) + "\n" + std::string(kUsageHint));
    EXPECT_EQ(env.native.calls, std::vector<std::string>{});
  }
  // A word with a single "-" after the name is passed over as before.
  MemoryEnvironment env;
  WriteBoard(&env);
  EXPECT_EQ(RunTierlog("TIERLOG.CFG -x", &env), 0);
}

TEST(Driver, DashCRunsInItsDirectoryAndOneNotThereTouchesNothing) {
  constexpr std::string_view kNowhere =
      "tierlog: error 76 (path not found) changing to directory \"NOWHERE\" (-C); the run did "
      "not start\n";
  struct Case {
    std::string_view tail;
    int status;
    std::vector<std::string> changed_to;
    std::string_view err;
    bool written;  // the report and the history
  };
  const Case kCases[] = {
      {"-C BOARD", 0, {"BOARD"}, "", true},
      {"--directory=BOARD /G", 0, {"BOARD"}, "", true},
      {"-C BOARD --dry-run", 0, {"BOARD"}, "", false},
      {"-C BOARD --view REPORT.TXT", 0, {"BOARD"}, "", false},
      {"-C NOWHERE", 2, {}, kNowhere, false},
      {"--dry-run -C NOWHERE", 2, {}, kNowhere, false},
      {"-C NOWHERE --html REPORT.TXT", 2, {}, kNowhere, false},
      {"-C BOARD -C NOWHERE", 2, {"BOARD"}, kNowhere, false},
      // Help and the version look at no directory.
      {"-C NOWHERE --help", 0, {}, "", false},
      {"-C NOWHERE --version", 0, {}, "", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.tail);
    MemoryEnvironment env;
    WriteBoard(&env);
    env.SetFile("REPORT.TXT", "old report\r\n");
    env.directories.insert("BOARD");
    const auto before = env.AllContents();
    EXPECT_EQ(RunTierlog(c.tail, &env), c.status);
    EXPECT_EQ(env.changed_to, c.changed_to);
    EXPECT_EQ(env.err, c.err);
    EXPECT_EQ(env.AllContents() != before, c.written);
    if (c.status == 2) {
      EXPECT_EQ(env.native.calls, std::vector<std::string>{});
    }
  }
  // What the run looks up is looked up from there.
  MemoryEnvironment env;
  env.directories.insert("/srv/bbs");
  EXPECT_EQ(RunTierlog("-C /srv/bbs", &env), 2);  // no configuration
  EXPECT_NE(env.err.find("(looked for in \"/srv/bbs\")"), std::string::npos) << env.err;
}

TEST(Driver, AConfigurationNameCutFromAPathAtADirectoryIsRefusedBeforeAnythingIsTouched) {
  struct Case {
    std::string_view tail;
    std::string_view word;  // the path the line names
  };
  const Case kCases[] = {
      {"BS/TIERLOG.CFG", "BS/TIERLOG.CFG"},
      {"bs/tierlog.cfg /S", "bs/tierlog.cfg"},
      {"./TIERLOG.CFG", "./TIERLOG.CFG"},
      {"../board/TIERLOG.CFG", "../board/TIERLOG.CFG"},
      {"--dry-run BS/", "BS/"},
      {"BS/G", "BS/G"},
      // A path written from the root is refused by its words alone.
      {"/srv/bbs/OTHER.CFG", "/srv/bbs/OTHER.CFG"},
      {"--dry-run /G /srv/bbs/OTHER.CFG", "/srv/bbs/OTHER.CFG"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.tail);
    MemoryEnvironment env;
    WriteBoard(&env);
    env.directories.insert("BS");
    EXPECT_EQ(RunTierlog(c.tail, &env), 2);
    EXPECT_EQ(env.out, "");
    EXPECT_EQ(env.err, "tierlog: " + PathRefusal(c.word) + "\n");
    EXPECT_EQ(env.native.calls, std::vector<std::string>{});
  }
  // Cut at a "/" where the start is no directory, the name is read as it
  // always was: TIERLOG.CFG/G is the board's configuration with /G, and
  // C:/SYS/X.CFG looks for the configuration C:.
  MemoryEnvironment env;
  WriteBoard(&env);
  EXPECT_EQ(RunTierlog("TIERLOG.CFG/G", &env), 0);
  EXPECT_NE(env.Contents("REPORT.TXT").value_or("").find("@X0"), std::string::npos);
  EXPECT_EQ(RunTierlog("C:/SYS/X.CFG", &env), 2);
  EXPECT_EQ(LogBodies(env), (Bodies{" 53  File not found: C:"}));
}

TEST(Driver, ScreenAndEndLineGoToTheEnvironmentAsItsTerminalAnswerSays) {
  for (bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "terminal" : "not a terminal");
    MemoryEnvironment env;
    env.terminal = terminal;
    env.SetFile("TIERLOG.CFG", "CALLER1\r\nREPORT.TXT\r\n10 Users\r\n*Members\r\n");
    EXPECT_EQ(RunTierlog("", &env), 1);  // the log is missing
    // Cursor control on a terminal, the plain transcript otherwise.
    EXPECT_EQ(env.out.starts_with("\x1b[H\x1b[2J"), terminal) << env.out;
    EXPECT_NE(env.out.find("ERROR: CALLER1 not found!"), std::string::npos) << env.out;
    EXPECT_EQ(env.err,
              "tierlog: no caller log processed: \"CALLER1\" not found (looked for in "
              "\"/board\"); nothing written" +
                  std::string(kSee));
    EXPECT_EQ(env.Contents("TIERLOG.ERR"),
              std::string(kStamp) + " 53  File not found: CALLER1\r\n" + std::string(kStamp) +
                  "Aborting - Caller file(s) not found\r\n");
  }
}

struct FaultRow {
  std::string what;
  std::vector<NativeFault> faults;
  std::string err;                       // all of stderr
  std::optional<std::string> error_log;  // all of TIERLOG.ERR; nullopt: none
  size_t history_new;                    // bytes of the new history record that stay
  size_t report_new;                     // bytes of the new report that stay
};

// The `nth` call `call` on `name` fails with `error`. The history's and the
// report's temporary files answer to the names they are to take the place of.
NativeFault Failing(std::string call, std::string name, int nth, ErrorCode error) {
  NativeFault fault;
  fault.call = std::move(call);
  fault.name = std::move(name);
  fault.nth = nth;
  fault.error = error;
  return fault;
}

// The first write to `name` puts in `bytes` of its bytes, then the disk is full.
NativeFault ShortWrite(std::string name, size_t bytes) {
  NativeFault fault = Failing("write", std::move(name), 1, ErrorCode::kDiskFull);
  fault.short_write = bytes;
  return fault;
}

NativeFault OutOfMemory(std::string call, std::string name, int nth) {
  NativeFault fault = Failing(std::move(call), std::move(name), nth, ErrorCode::kDeviceIoError);
  fault.out_of_memory = true;
  return fault;
}

// The terminal-error line of TIERLOG.ERR.
std::string TerminalLine(int number) {
  return std::string(kStamp) + " " + std::to_string(number) + "  Terminal Error \r\n";
}

// The stderr line of a terminal error: what failed, then what was written.
std::string EndLine(std::string_view failure, std::string_view written) {
  return "tierlog: " + std::string(failure) + "; " + std::string(written) + std::string(kSee);
}

std::vector<FaultRow> FaultRows(int report_writes) {
  constexpr std::string_view kNothing = "nothing written";
  constexpr std::string_view kHistoryKept = "history updated, no report written";
  const std::string log_error =
      "error 57 (device I/O error) reading caller log \"CALLER1\", line 3";
  const std::string history_error = "error 57 (device I/O error) writing history file \"HIST.DAT\"";
  std::vector<FaultRow> rows = {
      {"configuration read fails",
       {Failing("read", "TIERLOG.CFG", 1, ErrorCode::kDeviceIoError)},
       EndLine("error 57 (device I/O error) reading configuration file \"TIERLOG.CFG\"", kNothing),
       TerminalLine(57),
       0,
       0},
      {"history read fails",
       {Failing("read", "HIST.DAT", 1, ErrorCode::kDiskMediaError)},
       EndLine("error 72 (disk-media error) reading history file \"HIST.DAT\"", kNothing),
       TerminalLine(72),
       0,
       0},
      {"read error in the middle of the log",
       {Failing("read", "CALLER1", 3, ErrorCode::kDeviceIoError)},
       EndLine(log_error, kNothing),
       TerminalLine(57),
       0,
       0},
      {"out of memory while the log is read",
       {OutOfMemory("read", "CALLER1", 1)},
       EndLine("error 7 (out of memory) reading caller log \"CALLER1\", line 1", kNothing),
       TerminalLine(7),
       0,
       0},
      // The old history stays until the new one is complete, on the disk and
      // in place.
      {"history record write fails",
       {Failing("write", "HIST.DAT", 1, ErrorCode::kDeviceIoError)},
       EndLine(history_error, kNothing),
       TerminalLine(57),
       0,
       0},
      {"history record written short on a full disk",
       {ShortWrite("HIST.DAT", 100)},
       EndLine("error 61 (disk full) writing history file \"HIST.DAT\"", kNothing),
       TerminalLine(61),
       0,
       0},
      {"new history cannot be synced",
       {Failing("sync", "HIST.DAT", 1, ErrorCode::kDeviceIoError)},
       EndLine(history_error, kNothing),
       TerminalLine(57),
       0,
       0},
      {"new history cannot take the old one's place",
       {Failing("move", "HIST.DAT", 1, ErrorCode::kDeviceIoError)},
       EndLine(history_error, kNothing),
       TerminalLine(57),
       0,
       0},
      {"report cannot be created",
       {Failing("create-new", "REPORT.TXT", 1, ErrorCode::kPathFileAccessError)},
       EndLine("error 75 (path/file access error) creating report \"REPORT.TXT\"", kHistoryKept),
       TerminalLine(75),
       SIZE_MAX,
       0},
      {"report written short on a full disk",
       {ShortWrite("REPORT.TXT", 10)},
       EndLine("error 61 (disk full) writing report \"REPORT.TXT\"", kHistoryKept),
       TerminalLine(61),
       SIZE_MAX,
       0},
      {"out of memory while the report is written",
       {OutOfMemory("write", "REPORT.TXT", 1)},
       EndLine("error 7 (out of memory) writing report \"REPORT.TXT\"", kHistoryKept),
       TerminalLine(7),
       SIZE_MAX,
       0},
      {"new report cannot take the old one's place",
       {Failing("move", "REPORT.TXT", 1, ErrorCode::kPermissionDenied)},
       EndLine("error 70 (permission denied) writing report \"REPORT.TXT\"", kHistoryKept),
       TerminalLine(70),
       SIZE_MAX,
       0},
      // The error log's line goes to stderr instead, and the end line says so.
      // The disk took part of the line: the error log this run made is gone
      // again, neither torn nor left empty.
      {"error log cannot be written either",
       {Failing("read", "CALLER1", 3, ErrorCode::kDeviceIoError), ShortWrite("TIERLOG.ERR", 10)},
       "tierlog: the error log TIERLOG.ERR could not be written (error 61 (disk full)); its "
       "line was: " +
           std::string(kStamp) + " 57  Terminal Error \n" + "tierlog: " + log_error +
           "; nothing written; could not write TIERLOG.ERR\n",
       std::nullopt,
       0,
       0},
      // The lines are in the file, but may not last a power failure: said so.
      {"error log cannot be synced",
       {Failing("read", "CALLER1", 3, ErrorCode::kDeviceIoError),
        Failing("sync-file", "TIERLOG.ERR", 1, ErrorCode::kDeviceIoError)},
       "tierlog: the error log TIERLOG.ERR could not be synced (error 57 (device I/O error)); "
       "its lines may not last a power failure\n" +
           std::string("tierlog: ") + log_error +
           "; nothing written; could not write TIERLOG.ERR\n",
       TerminalLine(57),
       0,
       0},
  };
  for (int n = 1; n <= report_writes; ++n) {
    rows.push_back({"report write " + std::to_string(n) + " of " + std::to_string(report_writes),
                    {Failing("write", "REPORT.TXT", n, ErrorCode::kDiskFull)},
                    EndLine("error 61 (disk full) writing report \"REPORT.TXT\"", kHistoryKept),
                    TerminalLine(61),
                    SIZE_MAX,
                    0});
  }
  return rows;
}

TEST(DriverFaults, EachFaultEndsTheRunWithItsLinesAndLeavesTheFilesAsTheStepAllows) {
  // The files of a sound second run, and how many writes its report takes.
  MemoryEnvironment sound = EarlierRun();
  const std::string old_history = sound.Contents("HIST.DAT").value_or("");
  const std::string old_report = sound.Contents("REPORT.TXT").value_or("");
  ASSERT_EQ(old_history.size(), 2090u);
  const int writes_before = sound.native.Count("write", "REPORT.TXT");
  ASSERT_EQ(RunTierlog("", &sound), 0);
  const std::string new_history = sound.Contents("HIST.DAT").value_or("");
  const std::string new_report = sound.Contents("REPORT.TXT").value_or("");
  ASSERT_NE(new_history, old_history);
  ASSERT_NE(new_report, old_report);
  const int report_writes = sound.native.Count("write", "REPORT.TXT") - writes_before;
  ASSERT_GE(report_writes, 1);

  for (const FaultRow& row : FaultRows(report_writes)) {
    SCOPED_TRACE(row.what);
    MemoryEnvironment env = EarlierRun();
    for (const NativeFault& fault : row.faults) env.native.Inject(fault);
    EXPECT_EQ(RunTierlog("", &env), 2);
    EXPECT_EQ(env.err, row.err);
    EXPECT_EQ(env.Contents("TIERLOG.ERR"), row.error_log);
    EXPECT_EQ(env.Contents("HIST.DAT"), Mixed(old_history, new_history, row.history_new));
    EXPECT_EQ(env.Contents("REPORT.TXT"), Mixed(old_report, new_report, row.report_new));
    EXPECT_EQ(env.Contents("CALLER1"),
              Call("10-15-91 (19:20)", 10, 25) + Call("10-16-91 (08:05)", 10, 5));
    for (const auto& [path, bytes] : env.AllContents()) {
      EXPECT_FALSE(path.starts_with("TIERLOG-")) << "a temporary file is left: " << path;
    }
  }
}

// A MemoryEnvironment whose lock waits for no time: each LockForReplacing()
// and each Take() of the real lock is noted, and every Take() tries the lock
// once, at once, so that a wait for another run is over as soon as it
// begins.
class NoWaitEnvironment : public MemoryEnvironment {
 public:
  std::vector<std::vector<std::string>> locked_names;  // of each LockForReplacing()
  std::vector<int64_t> waits;                          // of each Take()

  FileSystem* Files() override { return &files_; }

 private:
  class Lock : public OutputLock {
   public:
    Lock(std::unique_ptr<OutputLock> lock, std::vector<int64_t>* waits)
        : lock_(std::move(lock)), waits_(waits) {}
    bool Take(int64_t wait_milliseconds) override {
      waits_->push_back(wait_milliseconds);
      return lock_->Take(0);
    }
    std::optional<UnusableLockFile> Unusable() const override { return lock_->Unusable(); }

   private:
    std::unique_ptr<OutputLock> lock_;
    std::vector<int64_t>* waits_;
  };

  // The environment's files, but for the lock.
  class NoWaitFiles : public FileSystem {
   public:
    explicit NoWaitFiles(NoWaitEnvironment* env) : env_(env) {}
    std::unique_ptr<InputFile> OpenForReading(std::string_view name, ReadMode mode) override {
      return Real()->OpenForReading(name, mode);
    }
    std::unique_ptr<OutputFile> CreateForWriting(std::string_view name) override {
      return Real()->CreateForWriting(name);
    }
    std::unique_ptr<OutputFile> CreateBinaryForWriting(std::string_view name) override {
      return Real()->CreateBinaryForWriting(name);
    }
    void CheckForWriting(std::string_view name) override { Real()->CheckForWriting(name); }
    std::unique_ptr<BinaryFile> OpenForBinaryReading(std::string_view name) override {
      return Real()->OpenForBinaryReading(name);
    }
    std::unique_ptr<AppendFile> OpenForAppending(std::string_view name) override {
      return Real()->OpenForAppending(name);
    }
    void SyncAppendedFiles() override { Real()->SyncAppendedFiles(); }
    std::unique_ptr<OutputLock> LockForReplacing(const std::vector<std::string>& names,
                                                 const std::vector<std::string>& kept) override {
      env_->locked_names.push_back(names);
      return std::make_unique<Lock>(Real()->LockForReplacing(names, kept), &env_->waits);
    }
    std::optional<std::string> LockFileOf(std::string_view name) override {
      return Real()->LockFileOf(name);
    }
    std::optional<UnusableLockFile> FindUnusableLockFile(
        const std::vector<std::string>& names) override {
      return Real()->FindUnusableLockFile(names);
    }
    std::optional<RefusedLink> FindRefusedLink(std::string_view name) override {
      return Real()->FindRefusedLink(name);
    }
    std::optional<FileIdentity> IdentifyFile(std::string_view name) override {
      return Real()->IdentifyFile(name);
    }

   private:
    FileSystem* Real() { return env_->MemoryEnvironment::Files(); }
    NoWaitEnvironment* env_;
  };

  NoWaitFiles files_{this};
};

// Another run holds the lock of the history and the report: the run says it
// waits, waits its time, and ends with error 70 before it reads anything the
// other run may be writing.
TEST(DriverLock, RunWaitsForAnotherRunThenEndsWith70) {
  struct Case {
    std::string what;
    std::string config;
    std::vector<std::string> locked;
    std::string file;        // the file waited for, as the screen names it
    std::string waited_for;  // and as stderr names it
  };
  const Case cases[] = {
      {"with a history",
       "CALLER1\r\nREPORT.TXT\r\n&HIST.DAT\r\n10 Users\r\n*Members\r\n",
       {"HIST.DAT", "REPORT.TXT"},
       "HIST.DAT",
       "history file \"HIST.DAT\""},
      {"without a history",
       "CALLER1\r\nREPORT.TXT\r\n10 Users\r\n*Members\r\n",
       {"REPORT.TXT"},
       "REPORT.TXT",
       "report \"REPORT.TXT\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NoWaitEnvironment env;
    env.SetFile("TIERLOG.CFG", c.config);
    env.SetFile("CALLER1", Call("10-15-91 (19:20)", 10, 25));
    env.native.lock_held_elsewhere = true;
    EXPECT_EQ(RunTierlog("", &env), 2);
    EXPECT_EQ(env.locked_names, (std::vector<std::vector<std::string>>{c.locked}));
    EXPECT_EQ(env.waits, (std::vector<int64_t>{0, 60 * 1000}));
    EXPECT_NE(env.out.find("Waiting up to 60 seconds for another run to finish with " + c.file),
              std::string::npos)
        << env.out;
    EXPECT_EQ(env.err,
              "tierlog: error 70 (another run holds the lock) waiting for it to finish with " +
                  c.waited_for + "; nothing written" + std::string(kSee));
    EXPECT_EQ(LogBodies(env), (Bodies{" 70  Terminal Error "}));
    EXPECT_EQ(env.native.Count("open", "HIST.DAT"), 0);
    EXPECT_EQ(env.native.Count("open", "CALLER1"), 0);
    EXPECT_FALSE(env.Contents("REPORT.TXT"));
  }
}

TEST(DriverLock, FreeLockIsTakenWithoutWaitingAndHeldToTheEnd) {
  NoWaitEnvironment env;
  WriteBoard(&env);
  EXPECT_EQ(RunTierlog("", &env), 0);
  EXPECT_EQ(env.locked_names, (std::vector<std::vector<std::string>>{{"HIST.DAT", "REPORT.TXT"}}));
  EXPECT_EQ(env.waits, (std::vector<int64_t>{0}));
  EXPECT_EQ(env.out.find("Waiting"), std::string::npos);
  // Taken before the history is read, let go once the report is in place.
  const std::vector<std::string>& calls = env.native.calls;
  auto at = [&](std::string_view call) {
    return std::find(calls.begin(), calls.end(), call) - calls.begin();
  };
  EXPECT_LT(at("lock TIERLOG.LCK"), at("open HIST.DAT read"));
  // The report's name opened the lock file once more, and let it go at once.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "drop TIERLOG.LCK"), 2);
  EXPECT_LT(at("move TIERLOG-XXXXXX.TMP REPORT.TXT"), calls.size() - 1);
  EXPECT_EQ(calls.back(), "drop TIERLOG.LCK");
}

// The lines a run appends are made to last once, at its end, however it ends.
TEST(Driver, ErrorLogLinesAreSyncedBeforeTheRunEnds) {
  for (bool missing_log : {false, true}) {
    SCOPED_TRACE(missing_log ? "a missing log, then the abort" : "a configuration line");
    MemoryEnvironment env;
    env.SetFile("TIERLOG.CFG", "CALLER1\r\nREPORT.TXT\r\n10 Users\r\n*Members\r\n20 Extra\r\n");
    if (!missing_log) env.SetFile("CALLER1", Call("10-15-91 (19:20)", 10, 25));
    RunTierlog("", &env);
    EXPECT_EQ(LogBodies(env).size(), missing_log ? 2u : 1u);
    const std::vector<std::string>& calls = env.native.calls;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "sync-file TIERLOG.ERR"), 1);
    // After the last line went in, and the new file's name after it.
    auto last = [&](std::string_view start) {
      auto found = std::find_if(calls.rbegin(), calls.rend(),
                                [&](const std::string& call) { return call.starts_with(start); });
      return calls.rend() - found;
    };
    EXPECT_LT(last("write TIERLOG.ERR"), last("sync-file TIERLOG.ERR"));
    EXPECT_LT(last("sync-file TIERLOG.ERR"), last("sync-directory ."));
  }
}

// A board whose log is large enough to be scanned in chunks.
MemoryEnvironment LargeBoard(int threads) {
  MemoryEnvironment env;
  env.scan_threads = threads;
  env.SetFile("TIERLOG.CFG", Config());
  env.SetFile("CALLER1", test::CallsOfSize(size_t{9} << 20));
  return env;
}

// On four threads the run leaves what it leaves on one: the report, the
// history, the screen and stderr, in a first run and in one after the log
// grew.
TEST(DriverChunks, ALargeLogEndsAsOnOneThread) {
  std::map<std::string, std::string> files[2];
  std::string out[2], err[2];
  int reads[2];
  for (int i = 0; i < 2; ++i) {
    MemoryEnvironment env = LargeBoard(i == 0 ? 1 : 4);
    EXPECT_EQ(RunTierlog("", &env), 0);
    reads[i] = env.native.Count("read", "CALLER1");
    // A call after the log's others (StampAt's dates go round from October
    // to December).
    env.SetFile("CALLER1", *env.Contents("CALLER1") + Call("12-31-91 (23:59)", 20, 7));
    EXPECT_EQ(RunTierlog("", &env), 0);
    files[i] = env.AllContents();
    out[i] = env.out;
    err[i] = env.err;
  }
  EXPECT_EQ(DifferingFiles(files[1], files[0]), "");
  EXPECT_EQ(out[1], out[0]);
  EXPECT_EQ(err[1], err[0]);
  EXPECT_EQ(files[0].count("REPORT.TXT"), 1u);
  // The chunks were read: 64 KiB at a time, where one thread reads 256 KiB.
  EXPECT_GT(reads[1], 2 * reads[0]);
}

// Out of memory in a thread that scans a chunk ends the run with error 7,
// naming the first line of that chunk.
TEST(DriverChunks, OutOfMemoryInAThreadEndsTheRunWithError7) {
  MemoryEnvironment env = LargeBoard(4);
  env.native.Inject(OutOfMemory("read", "CALLER1", 2));
  EXPECT_EQ(RunTierlog("", &env), 2);
  EXPECT_EQ(env.Contents("TIERLOG.ERR"), TerminalLine(7));
  EXPECT_TRUE(
      env.err.starts_with("tierlog: error 7 (out of memory) reading caller log \"CALLER1\", line "))
      << env.err;
  EXPECT_FALSE(env.Contents("REPORT.TXT"));
}

// A log whose text has line feeds and no CR, then a Ctrl-Z and lines with
// CR LF: its line ends are told as converted, on one thread as on four
// (which read beyond the Ctrl-Z), by its text alone.
TEST(DriverChunks, ConvertedLineEndsAreToldByTheTextBeforeItsCtrlZ) {
  std::string text;
  while (text.size() < 300000) text += "      Read Messages: 85 in Conference 1\n";
  text += '\x1a';
  text += test::CallsOfSize(size_t{9} << 20);
  std::string err[2];
  for (int i = 0; i < 2; ++i) {
    MemoryEnvironment env;
    env.scan_threads = i == 0 ? 1 : 4;
    env.SetFile("TIERLOG.CFG", Config());
    env.SetFile("CALLER1", text);
    EXPECT_EQ(RunTierlog("", &env), 1);
    err[i] = env.err;
  }
  EXPECT_EQ(err[1], err[0]);
  EXPECT_NE(err[0].find("line ends look converted"), std::string::npos) << err[0];
}

// A board of three logs, each large enough for chunks: while a log is
// merged, the next one is opened and its chunks scanned. Whatever befalls a
// log, the run on four threads leaves what it leaves on one: the files, the
// error log, the screen, stderr and the exit status.
TEST(DriverChunks, ABoardOfLargeLogsEndsAsOnOneThreadWhateverBefallsALog) {
  // (The same calls in each: their stamps go round within a few months.)
  const std::string calls = test::CallsOfSize(size_t{9} << 20);
  const std::string logs[3] = {calls, calls, calls};
  // A line put in a few calls before a log's end.
  auto near_end = [](std::string text, const std::string& line) {
    text.insert(text.find("\r\n", text.size() - 600) + 2, line + "\r\n");
    return text;
  };
  struct Case {
    std::string name;
    std::vector<std::string> logs;  // CALLER1 ..., none where empty
    std::vector<NativeFault> faults;
    int status;
    int second_opens;  // how often CALLER2 is opened on four threads (on one: at most 1)
  };
  const NativeFault open_fails{
      .call = "open", .name = "CALLER2", .error = ErrorCode::kPermissionDenied, .persists = true};
  const Case kCases[] = {
      {"three logs", {logs[0], logs[1], logs[2]}, {}, 0, 1},
      {"the second not found", {logs[0], "", logs[2]}, {}, 3, 2},
      {"the second cannot be opened", {logs[0], logs[1], logs[2]}, {open_fails}, 2, 2},
      {"the first declines near its end",
       {near_end(logs[0], test::MinutesLine(" 2.5")), logs[1], logs[2]},
       {},
       0,
       1},
      {"the first ends the run near its end (error 6)",
       {near_end(logs[0], test::DatedLine("1E-99-99 (99:99)")), logs[1], logs[2]},
       {},
       2,
       1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::map<std::string, std::string> files[2];
    std::string out[2], err[2];
    int status[2], opens[2];
    for (int i = 0; i < 2; ++i) {
      MemoryEnvironment env;
      env.scan_threads = i == 0 ? 1 : 4;
      std::string config = Config();
      env.SetFile("TIERLOG.CFG", "CALLER,1,2,3" + config.substr(config.find("\r\n")));
      for (size_t log = 0; log < c.logs.size(); ++log) {
        if (!c.logs[log].empty()) env.SetFile("CALLER" + std::to_string(log + 1), c.logs[log]);
      }
      for (const NativeFault& fault : c.faults) env.native.Inject(fault);
      status[i] = RunTierlog("", &env);
      files[i] = env.AllContents();
      out[i] = env.out;
      err[i] = env.err;
      opens[i] = env.native.Count("open", "CALLER2");
    }
    EXPECT_EQ(status[1], status[0]);
    EXPECT_EQ(status[0], c.status) << err[0];
    EXPECT_EQ(DifferingFiles(files[1], files[0]), "");
    EXPECT_EQ(out[1], out[0]);
    EXPECT_EQ(err[1], err[0]);
    // CALLER2 was opened ahead of its turn; what failed then was met again
    // at its turn, and after an error in CALLER1 it was dropped unread.
    EXPECT_EQ(opens[0], c.status == 2 && c.second_opens == 1 ? 0 : 1);
    EXPECT_EQ(opens[1], c.second_opens);
  }
}

}  // namespace
}  // namespace tierlog
