// End-to-end runs of the program: how a run ends and what it leaves in the
// error log.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "run/usage.h"
#include "support/caller_log.h"
#include "support/run_binary.h"

namespace tierlog::test {
namespace {

using Bodies = std::vector<std::string>;

// The first line stands for three logs, CALLER1, CALLER2 and CALLER3, so a test that writes fewer
// of them gets one not-found line for each log it leaves out. Each entry must end in CR LF: with
// bare line feeds the run ends in error 62 instead.
constexpr std::string_view kSoundConfig =
    "CALLER,1,2,3\r\nREPORT.TXT\r\n@Test board\r\n10 Users\r\n*Members\r\n";

TEST(Driver, MissingConfigurationFileLeavesOneNotFoundLine) {
  ScopedTempDir dir;
  RunResult run = RunTierlogIn(dir.path(), {});
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.out, "");
  // Comparing the whole list also fails the test if a second line is logged after the first.
  EXPECT_EQ(ErrorLogBodies(dir), (Bodies{" 53  File not found: TIERLOG.CFG"}));
}

// The file is created in lower case while the program looks for MY.CFG, so the run succeeds only
// if the name is matched without regard to case.
TEST(Driver, ConfigurationNameComesFromTheUpperCasedTail) {
  ScopedTempDir dir;
  dir.Write("my.cfg", "caller1\r\nreport.txt\r\n10 Users\r\n*Members\r\n");
  dir.Write("caller1", Call("10-15-91 (19:20)", 10, 25));
  RunResult run = RunTierlogIn(dir.path(), {"my.cfg"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_FALSE(dir.Exists("TIERLOG.ERR")) << dir.Read("TIERLOG.ERR");
  // Names inside the configuration are not upper-cased: the report is
  // created under its name as given.
  EXPECT_TRUE(dir.Exists("report.txt"));
}

TEST(Driver, MissingConfigurationNameIsLoggedUpperCased) {
  ScopedTempDir dir;
  // The switch after the name must not end up in the name that is logged.
  RunTierlogIn(dir.path(), {"none.cfg", "/g"});
  EXPECT_EQ(ErrorLogBodies(dir), (Bodies{" 53  File not found: NONE.CFG"}));
}

TEST(Driver, LevelEntryWithoutDescriptionIsTerminalError5) {
  // The level number is cut off in two ways: by the end of the file, and by a line end with a
  // further entry after it. Both must end alike.
  for (std::string_view config :
       {"CALLER1\r\nREPORT.TXT\r\n10", "CALLER1\r\nREPORT.TXT\r\n10\r\n*Members\r\n"}) {
    SCOPED_TRACE(config);
    ScopedTempDir dir;
    dir.Write("TIERLOG.CFG", config);
    // With the log in place, only the configuration can be what stops the run.
    dir.Write("CALLER1", Call("10-15-91 (19:20)", 10, 25));
    RunResult run = RunTierlogIn(dir.path(), {});
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(ErrorLogBodies(dir), (Bodies{" 5  Terminal Error "}));
    EXPECT_FALSE(dir.Exists("REPORT.TXT"));
    EXPECT_EQ(run.out, "");  // ended before the first status screen
  }
}

// The middle log is the missing one, so the run has to go on past the failure to reach CALLER3.
TEST(Driver, MissingLogIsSkippedAndTheOthersRead) {
  ScopedTempDir dir;
  dir.Write("TIERLOG.CFG", kSoundConfig);
  dir.Write("CALLER1", Call("10-15-91 (19:20)", 10, 25));
  dir.Write("CALLER3", Call("10-16-91 (08:05)", 10, 5));
  RunResult run = RunTierlogIn(dir.path(), {});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(ErrorLogBodies(dir), (Bodies{" 53  File not found: CALLER2"}));
  std::string report = dir.Read("REPORT.TXT");
  // The period runs from the call in CALLER1 to the call in CALLER3, which shows that both logs
  // reached the report.
  EXPECT_NE(report.find("10-15-91 (19:20) to 10-16-91 (08:05)"), std::string::npos) << report;
}

TEST(Driver, AllLogsMissingAborts) {
  ScopedTempDir dir;
  dir.Write("TIERLOG.CFG", kSoundConfig);
  RunResult run = RunTierlogIn(dir.path(), {});
  EXPECT_EQ(run.exit_status, 1);
  // The missing logs are logged in the order of the configuration, and the closing line, which
  // carries no error number, comes after them.
  EXPECT_EQ(ErrorLogBodies(dir),
            (Bodies{" 53  File not found: CALLER1", " 53  File not found: CALLER2",
                    " 53  File not found: CALLER3", "Aborting - Caller file(s) not found"}));
  EXPECT_FALSE(dir.Exists("REPORT.TXT"));
  EXPECT_NE(run.out.find("*** Aborting -- No caller file(s) processed ***"), std::string::npos)
      << run.out;
}

TEST(Driver, LogsWithoutDatedLinesAbort) {
  ScopedTempDir dir;
  dir.Write("TIERLOG.CFG", "CALLER1\r\nREPORT.TXT\r\n10 Users\r\n*Members\r\n");
  // The log exists and even holds minutes, but no line with a date. No error 53 is logged then,
  // yet the closing line is the same as for missing logs.
  dir.Write("CALLER1", "just text\r\n      Minutes Used: 5\r\n");
  RunTierlogIn(dir.path(), {});
  EXPECT_EQ(ErrorLogBodies(dir), (Bodies{"Aborting - Caller file(s) not found"}));
}

TEST(Driver, EntriesAfterTheLastSubcategoryLogAConfigurationLine) {
  ScopedTempDir dir;
  // The level 20 entry has no subcategory entry after it to close it. That is only a warning: the
  // report must still be written.
  dir.Write("TIERLOG.CFG", "CALLER1\r\nREPORT.TXT\r\n10 Users\r\n*Members\r\n20 Extra\r\n");
  dir.Write("CALLER1", Call("10-15-91 (19:20)", 10, 25));
  RunResult run = RunTierlogIn(dir.path(), {});
  EXPECT_EQ(ErrorLogBodies(dir), (Bodies{"Configuration Error in: TIERLOG.CFG"}));
  EXPECT_TRUE(dir.Exists("REPORT.TXT"));
  EXPECT_NE(run.out.find("*** Missing last Subcategory Total Definition ***"), std::string::npos)
      << run.out;
}

TEST(Driver, EmptyLogListIsTerminalError52) {
  ScopedTempDir dir;
  // The blank first line is the empty log list; the other entries are sound.
  dir.Write("TIERLOG.CFG", "\r\nREPORT.TXT\r\n10 Users\r\n*Members\r\n");
  RunTierlogIn(dir.path(), {});
  EXPECT_EQ(ErrorLogBodies(dir), (Bodies{" 52  Terminal Error "}));
}

TEST(Driver, ErrorLogLineReplacesACtrlZMark) {
  ScopedTempDir dir;
  dir.Write("TIERLOG.ERR", "old line\r\n\x1a");
  RunTierlogIn(dir.path(), {});
  std::string log = dir.Read("TIERLOG.ERR");
  ASSERT_EQ(log.substr(0, 10), "old line\r\n");
  EXPECT_EQ(log.find('\x1a'), std::string::npos);
  // The old line takes 10 bytes and the date and time with its blank take 20, so the new text
  // starts at 30. Had the mark been kept, everything would sit one byte later.
  EXPECT_EQ(log.substr(30), " 53  File not found: TIERLOG.CFG\r\n");
}

TEST(Driver, ErrorLogWithoutMarkIsAppendedTo) {
  ScopedTempDir dir;
  // Of 300 bytes the last 128 begin at offset 172, so a mark at offset 10 counts as ordinary text
  // and must survive.
  std::string old(300, 'x');
  old[10] = '\x1a';  // not within the last 128 bytes
  dir.Write("TIERLOG.ERR", old);
  RunTierlogIn(dir.path(), {});
  std::string log = dir.Read("TIERLOG.ERR");
  EXPECT_EQ(log.substr(0, 300), old);
  // The new line follows the 300 old bytes directly: 20 bytes of date and time, then the text at
  // 320.
  EXPECT_EQ(log.substr(320), " 53  File not found: TIERLOG.CFG\r\n");
}

// A sound board with a history, so that a real run would change files.
void WriteBoard(const ScopedTempDir& dir) {
  // Neither the report, the history nor the error log exists yet, so a run that writes one of them
  // adds an entry to the directory.
  dir.Write("TIERLOG.CFG", "CALLER1\r\nREPORT.TXT\r\n&HIST.DAT\r\n10 Users\r\n*Members\r\n");
  dir.Write("CALLER1", Call("10-15-91 (19:20)", 10, 25));
}

// Fails the test when `text` is not UTF-8 or holds a control code other than
// the line feed (C0, DEL or C1), any of which a terminal would act on.
void ExpectOnlyPrintable(std::string_view text) {
  // Each turn decodes one character and moves on by its length. The ASSERT checks leave this
  // function at once, which a length of 0 needs, since the loop would otherwise never advance;
  // they do not end the calling test.
  for (size_t i = 0; i < text.size();) {
    auto byte = [&](size_t k) {
      // Where char is signed, a byte such as 0x9B would widen to 0xFFFFFF9B and be taken for a
      // lead byte above 0xF0, so it goes through unsigned char first.
      return static_cast<uint32_t>(static_cast<unsigned char>(text[i + k]));
    };
    uint32_t lead = byte(0);
    // A length of 0 marks a byte that may not begin a character here: 0x80 to 0xBF, and 0xF0
    // upwards. Four-byte characters are thus refused too; the replacement characters these tests
    // expect need three at most.
    size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 0 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    ASSERT_NE(length, 0u) << "stray byte " << lead << " at " << i;
    // This keeps byte(1) and byte(2) inside the text when it ends in the middle of a character.
    ASSERT_LE(i + length, text.size());
    uint32_t code = lead;
    if (length == 2) code = (lead & 0x1F) << 6 | (byte(1) & 0x3F);
    // For the arrow U+2190, bytes E2 86 90, this gives 0x2000 | 0x180 | 0x10 = 0x2190.
    if (length == 3) code = (lead & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    // The check is on the decoded code, not the bytes, so C1 codes are caught in their two-byte
    // form as well: C2 9B decodes to 155 and fails. A carriage return fails too.
    EXPECT_TRUE(code == '\n' || (code >= 32 && code != 127 && !(code >= 0x80 && code < 0xA0)))
        << "code point " << code << " at " << i;
    i += length;
  }
}

TEST(Driver, EachEndGivesItsExitStatusAndSaysWhyOnStderr) {
  struct Case {
    std::string name;
    std::string config;  // TIERLOG.CFG; empty: none
    std::string log;     // CALLER1; empty: none
    int exit_status;
    std::string err;  // all of stderr
  };
  const std::string call = Call("10-15-91 (19:20)", 10, 25);
  // Kept apart from the messages because not every end line has it: the row without minutes
  // expects a line that does not mention the error log.
  const std::string see_log = "; see TIERLOG.ERR\n";
  // Status 0 goes with a written report, 1 with logs that gave nothing to report on, and 2 with a
  // numbered error. The text after the semicolon tells which files changed, so a row with a
  // history can expect a different ending from one without.
  const Case cases[] = {
      {"report written", "CALLER1\r\nREPORT.TXT\r\n&HIST.DAT\r\n10 Users\r\n*Members\r\n", call, 0,
       ""},
      {"report written with configuration warnings",
       "CALLER1\r\nREPORT.TXT\r\n10 Users\r\n*Members\r\n20 Extra\r\n", call, 0, ""},
      {"configuration not found", "", call, 2,
       "tierlog: error 53 (file not found) opening configuration file TIERLOG.CFG; nothing "
       "written" +
           see_log},
      {"configuration with Unix line ends", "CALLER1\nREPORT.TXT\n10 Users\n*Members\n", call, 2,
       "tierlog: error 62 (input past end of file) reading configuration file TIERLOG.CFG; "
       "nothing written" +
           see_log},
      {"level entry without description", "CALLER1\r\nREPORT.TXT\r\n10\r\n*Members\r\n", call, 2,
       "tierlog: error 5 (illegal function call) reading configuration file TIERLOG.CFG; nothing "
       "written" +
           see_log},
      {"empty log list", "\r\nREPORT.TXT\r\n10 Users\r\n*Members\r\n", call, 2,
       "tierlog: error 52 (bad file name or number) opening caller log (empty name); nothing "
       "written" +
           see_log},
      {"short minutes marker meets a short line",
       "CALLER1\r\nREPORT.TXT\r\n%Min\r\n10 Users\r\n*Members\r\n", call + "      Min 5\r\n", 2,
       "tierlog: error 5 (illegal function call) reading caller log CALLER1, line 5; nothing "
       "written" +
           see_log},
      {"nothing processed", "CALLER1\r\nREPORT.TXT\r\n&HIST.DAT\r\n10 Users\r\n*Members\r\n", "", 1,
       "tierlog: no caller log processed (none found, or none held a dated line); nothing "
       "written" +
           see_log},
      {"no minutes", "CALLER1\r\nREPORT.TXT\r\n&HIST.DAT\r\n10 Users\r\n*Members\r\n",
       "*****\r\n10-15-91 (19:20) Node 1  JOHN DOE\r\n      Caller Security: 10\r\n", 1,
       "tierlog: no minutes found (looked for lines beginning with \"      Minutes Used:\"); "
       "history updated, no report written\n"},
      {"empty report name", "CALLER1\r\n\r\n&HIST.DAT\r\n10 Users\r\n*Members\r\n", call, 2,
       "tierlog: error 52 (bad file name or number) creating report (empty name); history "
       "updated, no report written" +
           see_log},
      {"report in a missing directory", "CALLER1\r\nNODIR\\R.TXT\r\n10 Users\r\n*Members\r\n", call,
       2,
       "tierlog: error 76 (path not found) creating report NODIR\\R.TXT; nothing written" +
           see_log},
      {"no subcategory item", "CALLER1\r\nREPORT.TXT\r\n10 Users\r\n", call, 2,
       "tierlog: error 11 (division by zero) writing report REPORT.TXT; nothing written" + see_log},
      {"report named after the caller log", "CALLER1\r\ncaller1\r\n10 Users\r\n*Members\r\n", call,
       2,
       "tierlog: error 55 (file already open) checking report name caller1 (a file the run "
       "reads or keeps); nothing written" +
           see_log},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    // An empty field leaves the file out altogether; an empty file would be a different case from
    // the not-found one that the row expects.
    if (!c.config.empty()) dir.Write("TIERLOG.CFG", c.config);
    if (!c.log.empty()) dir.Write("CALLER1", c.log);
    RunResult run = RunTierlogIn(dir.path(), {});
    EXPECT_EQ(run.exit_status, c.exit_status);
    EXPECT_EQ(run.err, c.err);
    // The line sends the sysop to TIERLOG.ERR only when the run wrote to it.
    if (run.err.find("see TIERLOG.ERR") != std::string::npos) {
      EXPECT_TRUE(dir.Exists("TIERLOG.ERR"));
    }
  }
}

TEST(Driver, NamesOnStderrCannotActOnTheTerminal) {
  // ESC [ 2 J clears a terminal, BEL rings it, byte 155 is a one-byte CSI.
  const std::string shown_config = "A\u2190[2J\u2022.CFG";
  {
    SCOPED_TRACE("configuration name from the command line");
    ScopedTempDir dir;
    // The typed name is upper-cased and its control bytes are replaced: ESC shows as U+2190 and
    // BEL as U+2022, while the harmless "[2J" stays as plain text.
    RunResult run = RunTierlogIn(dir.path(), {"a\x1b[2J\x07.cfg"});
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.err, "tierlog: error 53 (file not found) opening configuration file " +
                           shown_config + "; nothing written; see TIERLOG.ERR\n");
  }
  {
    SCOPED_TRACE("caller log name from the configuration");
    ScopedTempDir dir;
    // The directory does not exist, which makes this error 76 and not 53. Bytes 1, 127 and 155
    // must come out as U+263A, U+2302 and U+00A2, and the lower-case m shows that this name is not
    // upper-cased.
    dir.Write("TIERLOG.CFG",
              "NODIR\\\x1b[31mC\x01\x7f\x9b\r\nREPORT.TXT\r\n10 Users\r\n*Members\r\n");
    RunResult run = RunTierlogIn(dir.path(), {});
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.err,
              "tierlog: error 76 (path not found) opening caller log "
              "NODIR\\\u2190[31mC\u263a\u2302\u00a2; nothing written; see TIERLOG.ERR\n");
  }
  {
    SCOPED_TRACE("the error log's line written to stderr instead");
    ScopedTempDir dir;
    // A directory under the error log's name cannot be opened as a file, whichever user runs the
    // test, so the line has to go to stderr.
    std::filesystem::create_directory(dir.File("TIERLOG.ERR"));
    RunResult run = RunTierlogIn(dir.path(), {"a\x1b[2J\x07.cfg"});
    EXPECT_EQ(run.exit_status, 2);
    // This covers all of stderr, whose date and time keep it from being compared whole; the
    // searches below then look for the logged line and the end line. The logged line must end in a
    // bare line feed here.
    ExpectOnlyPrintable(run.err);
    EXPECT_NE(run.err.find(" 53  File not found: " + shown_config + "\n"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("opening configuration file " + shown_config +
                           "; nothing written; could not write TIERLOG.ERR\n"),
              std::string::npos)
        << run.err;
  }
}

TEST(Driver, HelpAndVersionInEverySpellingTouchNoFile) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // The spellings differ in case, in leading blanks and in a switch that follows; none of these
  // may change the outcome.
  const Case cases[] = {
      {{"--help"}, UsageText()},
      {{"--HELP"}, UsageText()},
      {{"--Help", "/G"}, UsageText()},
      {{"-h"}, UsageText()},
      {{"-H"}, UsageText()},
      {{"-?"}, UsageText()},
      {{"/?"}, UsageText()},
      {{"  /?"}, UsageText()},
      {{"--version"}, std::string(kVersionBanner)},
      {{"--VERSION"}, std::string(kVersionBanner)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    ScopedTempDir dir;
    WriteBoard(dir);
    // The names and bytes taken before the run are compared with those after it, so a file added,
    // removed or altered fails the test.
    auto before = DirectoryContents(dir.path());
    RunResult run = RunTierlogIn(dir.path(), c.args);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(DirectoryContents(dir.path()), before);  // no report, history or TIERLOG.ERR
  }
}

TEST(Driver, UnknownDoubleDashOptionPrintsTheUsageAndTouchesNothing) {
  // The first element spells out its type because the element type of the list cannot be deduced
  // from nested braces. "--help=yes" checks that an option which merely begins like a known one is
  // still unknown.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--frob"}, {"--Verbose", "/G"}, {"--"}, {"--help=yes"}}) {
    SCOPED_TRACE(args[0]);
    ScopedTempDir dir;
    WriteBoard(dir);
    auto before = DirectoryContents(dir.path());
    RunResult run = RunTierlogIn(dir.path(), args);
    EXPECT_EQ(run.exit_status, 2);
    // Here the usage goes to stderr and stdout stays empty, the reverse of a run that asks for
    // help.
    EXPECT_EQ(run.out, "");
    // Named as typed, not upper-cased.
    EXPECT_EQ(run.err, "tierlog: unknown option " + args[0] + "\n" + UsageText());
    EXPECT_EQ(DirectoryContents(dir.path()), before);
  }
}

}  // namespace
}  // namespace tierlog::test
