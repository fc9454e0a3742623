// End-to-end runs with stdout not a terminal: the final screen reaches stdout
// once, as plain text, and is compared whole with the screen expected.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "common/version.h"
#include "support/caller_log.h"
#include "support/required_tools.h"
#include "support/run_binary.h"

namespace tierlog::test {
namespace {

// Row 1: the title, the version, blanks and the notice over the full width
// of the screen.
const std::string kTitleRow = "Caller Log Security Level Report " + std::string(kVersionText) +
                              std::string(17 - kVersionText.size(), ' ') +
                              "Copyright 2026 TIERLOG authors";

// `text` from column 15, where the positioned rows start.
std::string Indented(std::string_view text) { return std::string(14, ' ') + std::string(text); }

// The label takes 18 characters with its blanks, as do the "accumulated to:" and "processing to:"
// labels used below. After 14 blanks and a 16-character date, the second date therefore starts at
// column 49 in all three kinds of row.
std::string FinalRow(std::string_view first, std::string_view last) {
  return Indented(std::string(first) + "  processed to:   " + std::string(last));
}

// The final row with 16 blanks on each side, its trailing blanks trimmed.
const std::string kNothingReadRow = Indented(std::string(18, ' ') + "processed to:");
const std::string kAbortRow = Indented("*** Aborting -- No caller file(s) processed ***");

using Rows = std::map<int, std::string>;

// The transcript of a screen whose rows not listed are blank.
std::string Transcript(const Rows& rows) {
  std::string out;
  // The map is ordered by row number, so its last key is the lowest row on the screen. rbegin()
  // must not be read on an empty map; there 0 keeps the loop from running and the transcript is
  // "".
  int last = rows.empty() ? 0 : rows.rbegin()->first;
  for (int row = 1; row <= last; ++row) {
    auto found = rows.find(row);
    if (found != rows.end()) out += found->second;
    // Unlisted rows get their newline too: rows 1 "a" and 3 "b" give "a", an empty line and "b".
    // Output stops after the highest listed row, even if its text is empty, so listing a last row
    // as "" still lengthens the transcript.
    out += '\n';
  }
  return out;
}

// The sequential rows of a status screen whose lines all fit into a row.
struct Status {
  // The defaults describe a run of kTwoLogConfig without switches. The row names the log handled
  // last, hence CALLER2 and not CALLER1.
  std::string log = "CALLER2";
  std::string sharing = "OFF";
  std::string title = "Test board";
  std::string form = "ASCII Text File";
  std::string config = "TIERLOG.CFG";
  std::string subcategories = "1";
};

// Builds rows 1 to 11, with 2, 5 and 9 left out as blanks; callers add the later rows through
// With. The report name is fixed, so a configuration compared with these rows must name
// REPORT.TXT.
Rows StatusRows(const Status& status) {
  return {{1, std::string(kTitleRow)},
          {3, "Processing: " + status.log},
          {4, "File Sharing is " + status.sharing},
          {6, "For report: REPORT.TXT"},
          {7, "Title: " + status.title},
          {8, status.form},
          {10, "Configuration: " + status.config},
          // The label, the sign position; the number's trailing blank is trimmed.
          {11, "Defined Subcategories:  " + status.subcategories}};
}

// Takes `rows` by value and gives back the changed copy. A row present in both takes its text from
// `more`, and a new number adds a row.
Rows With(Rows rows, const Rows& more) {
  for (const auto& [row, text] : more) rows[row] = text;
  return rows;
}

// The first line stands for the logs CALLER1 and CALLER2. The single * line makes the one
// subcategory shown on row 11, and without an & line there is no history, so runs in the same
// directory do not build on each other.
constexpr std::string_view kTwoLogConfig =
    "CALLER,1,2\r\nREPORT.TXT\r\n@Test board\r\n10 Users\r\n*Members\r\n";

TEST(ScreenTranscriptRun, RunWithHistoryShowsTheAccumulatedPeriod) {
  ScopedTempDir dir;
  dir.Write("TIERLOG.CFG",
            "CALLER,1,2\r\nREPORT.TXT\r\n@Test board\r\n&HIST.DAT\r\n10 Users\r\n*Members\r\n");
  dir.Write("CALLER1", Call("10-15-91 (19:20)", 10, 25));
  dir.Write("CALLER2", Call("10-16-91 (08:05)", 10, 5));

  // First run: the history file is new, so its period is 16 blanks (NUL
  // characters) and "No Data" with 9 blanks, trimmed here.
  RunResult first = RunTierlogIn(dir.path(), {});
  EXPECT_EQ(first.exit_status, 0);
  // Written out line by line instead of through StatusRows and Transcript, so a mistake in those
  // helpers cannot hide in this expectation. Counting the newlines puts the history name on row 12
  // and the three date lines on rows 15 to 17.
  EXPECT_EQ(first.out, std::string(kTitleRow) +
                           "\n"
                           "\n"
                           "Processing: CALLER2\n"
                           "File Sharing is OFF\n"
                           "\n"
                           "For report: REPORT.TXT\n"
                           "Title: Test board\n"
                           "ASCII Text File\n"
                           "\n"
                           "Configuration: TIERLOG.CFG\n"
                           "Defined Subcategories:  1\n"
                           "Historical Accumulation: HIST.DAT\n"
                           "\n"
                           "\n"
                           "              Reading historical data:\n"
                           "                                accumulated to: No Data\n"
                           "              10-15-91 (19:20)  processed to:   10-16-91 (08:05)\n");
  EXPECT_EQ(first.err, "");
  // The streamed text is evaluated only when the check fails, so the error log is read only when
  // there is one.
  EXPECT_FALSE(dir.Exists("TIERLOG.ERR")) << dir.Read("TIERLOG.ERR");

  // Second run after a newer call: row 16 shows what the history holds; the
  // final row the dates this run read, the skipped calls included.
  dir.Write("CALLER2", Call("10-16-91 (08:05)", 10, 5) + Call("10-17-91 (09:00)", 10, 7));
  // Uses the HIST.DAT that the first run left in this directory. Row 16 must therefore end at
  // 10-16-91 (08:05), the last call of the first run, while row 17 reaches the added call of
  // 10-17-91 (09:00).
  RunResult second = RunTierlogIn(dir.path(), {});
  Rows history = {{12, "Historical Accumulation: HIST.DAT"},
                  {15, Indented("Reading historical data:")},
                  {16, Indented("10-15-91 (19:20)  accumulated to: 10-16-91 (08:05)")},
                  {17, FinalRow("10-15-91 (19:20)", "10-17-91 (09:00)")}};
  EXPECT_EQ(second.out, Transcript(With(StatusRows({}), history)));
}

// A missing log does not stop the run: row 3 still names CALLER2, row 13 reports it, and row 17
// spans the two calls of CALLER1.
TEST(ScreenTranscriptRun, MissingLastLogLeavesItsNotFoundRow) {
  ScopedTempDir dir;
  dir.Write("TIERLOG.CFG", kTwoLogConfig);
  dir.Write("CALLER1", Call("10-15-91 (19:20)", 10, 25) + Call("10-15-91 (21:40)", 10, 3));
  RunResult run = RunTierlogIn(dir.path(), {});
  // Without history rows 12, 15 and 16 stay empty; the final row keeps the
  // dates of the log read before.
  EXPECT_EQ(run.out, Transcript(With(StatusRows({}),
                                     {{13, Indented("ERROR: CALLER2 not found!")},
                                      {17, FinalRow("10-15-91 (19:20)", "10-15-91 (21:40)")}})));
}

TEST(ScreenTranscriptRun, NothingReadShowsBlankDatesAndTheAbortRow) {
  struct Case {
    const char* name;
    std::vector<std::string> logs;  // the logs present, each with text only
    Rows rows;
  };
  // With both logs missing, the final screen holds a not-found row for CALLER2 alone; the one for
  // CALLER1 does not stay.
  const std::vector<Case> cases = {
      {"no log found", {}, {{13, Indented("ERROR: CALLER2 not found!")}}},
      {"logs without dated lines", {"CALLER1", "CALLER2"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    dir.Write("TIERLOG.CFG", kTwoLogConfig);
    for (const std::string& log : c.logs) {
      // The security and minutes lines are well formed, but no dated line comes before them, so
      // the run must still count as having processed nothing.
      dir.Write(log, "just text\r\n      Caller Security: 10\r\n      Minutes Used: 5\r\n");
    }
    RunResult run = RunTierlogIn(dir.path(), {});
    Rows rows = With(StatusRows({}), c.rows);
    // Rows 17 and 18 are the same in both cases: absent logs and logs without dates end alike, and
    // neither leaves a report.
    rows[17] = kNothingReadRow;
    rows[18] = kAbortRow;
    EXPECT_EQ(run.out, Transcript(rows));
    EXPECT_FALSE(dir.Exists("REPORT.TXT"));
  }
}

TEST(ScreenTranscriptRun, TerminalErrorInALogLeavesTheRowOfItsLine) {
  // With the marker "      Min" a line "      Min 5" is a minutes line too
  // short to hold its minutes: error 5 ends the run at that line.
  const std::string short_minutes = "      Min 5\r\n";
  struct Case {
    const char* name;
    std::string second_log;
    std::string row;  // row 17 of the second log's screen
  };
  // In the first case the error comes while the 09:10 call is open, so row 17 stops at that date
  // and still says "processing"; the 11:00 call after it is not reached. In the second case no
  // date of CALLER2 has been read, and the row that CALLER1 had is gone as well.
  const std::vector<Case> cases = {
      {"within a counted call",
       Call("10-16-91 (08:05)", 10, 5) + CallWithoutMinutes("10-16-91 (09:10)", 10) +
           short_minutes + Call("10-16-91 (11:00)", 10, 5),
       Indented("10-15-91 (19:20)  processing to:  10-16-91 (09:10)")},
      {"before the log's first dated line", short_minutes + Call("10-16-91 (08:05)", 10, 5), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    // The % item sets the marker to six blanks and "Min". A normal line such as "      Minutes
    // Used: 5" begins with it too, so ordinary calls still count.
    dir.Write("TIERLOG.CFG",
              "CALLER,1,2\r\nREPORT.TXT\r\n@Test board\r\n%Min\r\n10 Users\r\n"
              "*Members\r\n");
    dir.Write("CALLER1", Call("10-15-91 (19:20)", 10, 25));
    dir.Write("CALLER2", c.second_log);
    RunResult run = RunTierlogIn(dir.path(), {});
    Rows rows = StatusRows({});
    // An empty text must not be stored under 17: Transcript would then add six newlines for rows
    // 12 to 17, whereas the expected screen ends at row 11.
    if (!c.row.empty()) rows[17] = c.row;
    EXPECT_EQ(run.out, Transcript(rows));
    EXPECT_EQ(ErrorLogBodies(dir).size(), 1u);
    EXPECT_FALSE(dir.Exists("REPORT.TXT"));
  }
}

TEST(ScreenTranscriptRun, NoMinutesEndingNamesTheMarker) {
  struct Case {
    const char* name;
    std::string marker_item;  // a configuration line, or empty
    std::string looking_for;
  };
  // The program puts six blanks before the marker text of the configuration, so "%Time Used:" is
  // looked for as "      Time Used:". Row 20 shows those blanks after its own label.
  const std::vector<Case> cases = {
      {"default marker", "", "      Minutes Used:"},
      {"marker of the configuration", "%Time Used:\r\n", "      Time Used:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    // The marker item brings its own CR LF, so an empty one adds no line to the configuration.
    dir.Write("TIERLOG.CFG", "CALLER,1,2\r\nREPORT.TXT\r\n@Test board\r\n" + c.marker_item +
                                 "10 Users\r\n*Members\r\n");
    dir.Write("CALLER1", CallWithoutMinutes("10-15-91 (19:20)", 10));
    dir.Write("CALLER2", CallWithoutMinutes("10-16-91 (08:05)", 10));
    dir.Write("REPORT.TXT", "old report");
    RunResult run = RunTierlogIn(dir.path(), {});
    EXPECT_EQ(run.out,
              Transcript(
                  With(StatusRows({}),
                       {{17, FinalRow("10-15-91 (19:20)", "10-16-91 (08:05)")},
                        {18, ""},
                        {19, "     *** Unable to accumulate time - no time used entries found ***"},
                        {20, "               I was looking for: " + c.looking_for}})));
    // Dated calls were read, yet a run without any minutes must leave the report of an earlier run
    // untouched.
    EXPECT_EQ(dir.Read("REPORT.TXT"), "old report");
  }
}

TEST(ScreenTranscriptRun, ConfigurationWarningsFollowTheFinalRow) {
  // The blanks before each warning in this test are half of what its text leaves of 78 columns,
  // rounded down: 39 characters here give 19, and the 49 of the missing-subcategory warning give
  // 14.
  const std::string undefined = std::string(19, ' ') + "*** Undefined Security Levels Found ***";
  struct Case {
    const char* name;
    std::string items;
    int level;  // of the one call
    std::string subcategories;
    std::vector<std::string> warnings;
  };
  // The expected count on row 11 is the number of * lines, so "20 Extra" after the last one adds
  // nothing. That case also fixes the order of two warnings: the undefined level comes first, on
  // row 18, and the missing subcategory on row 19.
  const std::vector<Case> cases = {
      {"entries after the last subcategory, call at an undefined level",
       "10 Users\r\n*Members\r\n20 Extra\r\n",
       30,
       "1",
       {undefined, std::string(14, ' ') + "*** Missing last Subcategory Total Definition ***"}},
      {"level defined twice",
       "10 Users\r\n10 Again\r\n*Members\r\n",
       10,
       "1",
       {std::string(15, ' ') + "*** Security Level(s) defined more than once ***"}},
      {"invalid range",
       "#12-10 Bad\r\n10 Users\r\n*Members\r\n*Others\r\n",
       10,
       "2",
       {std::string(15, ' ') + "*** Invalid Security Level Range Definition ***"}},
      {"undefined level alone", "10 Users\r\n*Members\r\n", 30, "1", {undefined}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    dir.Write("TIERLOG.CFG", "CALLER1\r\nREPORT.TXT\r\n@Test board\r\n" + c.items);
    dir.Write("CALLER1", Call("10-15-91 (19:20)", c.level, 25));
    RunResult run = RunTierlogIn(dir.path(), {});
    Status status;
    status.log = "CALLER1";
    status.subcategories = c.subcategories;
    Rows rows = StatusRows(status);
    rows[17] = FinalRow("10-15-91 (19:20)", "10-15-91 (19:20)");
    // Warnings take consecutive rows from 18, directly under the final row. They do not stop the
    // run, which is why the report must exist in each case.
    for (size_t i = 0; i < c.warnings.size(); ++i) rows[18 + static_cast<int>(i)] = c.warnings[i];
    EXPECT_EQ(run.out, Transcript(rows));
    EXPECT_TRUE(dir.Exists("REPORT.TXT"));
  }
}

TEST(ScreenTranscriptRun, SwitchesChooseTheSharingAndFormRows) {
  struct Case {
    std::vector<std::string> args;
    std::string sharing;
    std::string form;
  };
  const std::string graphics = "PCBoard 14.5 @X00 graphics option enabled";
  // /G decides the form row whether /F comes before or after it, and lower-case switches count as
  // well. /S changes the sharing row and leaves the form row alone.
  const std::vector<Case> cases = {
      {{}, "OFF", "ASCII Text File"},
      {{"/F"}, "OFF", "FormFeed (12) appended to reports"},
      {{"/G"}, "OFF", graphics},
      {{"/G", "/F"}, "OFF", graphics},
      {{"/f", "/s", "/g"}, "ON", graphics},
      {{"/S"}, "ON", "ASCII Text File"},
  };
  for (const Case& c : cases) {
    std::string args;
    for (const std::string& arg : c.args) args += arg + " ";
    SCOPED_TRACE(args);
    ScopedTempDir dir;
    dir.Write("TIERLOG.CFG", kTwoLogConfig);
    dir.Write("CALLER1", Call("10-15-91 (19:20)", 10, 25));
    dir.Write("CALLER2", Call("10-16-91 (08:05)", 10, 5));
    RunResult run = RunTierlogIn(dir.path(), c.args);
    Status status;
    status.sharing = c.sharing;
    status.form = c.form;
    EXPECT_EQ(run.out, Transcript(With(StatusRows(status),
                                       {{17, FinalRow("10-15-91 (19:20)", "10-16-91 (08:05)")}})));
  }
}

// The file is named in lower case on disk and on the command line, but row 10 shows the name in
// capitals. The switch after the name must still take effect.
TEST(ScreenTranscriptRun, ConfigurationNameOnRowTen) {
  ScopedTempDir dir;
  dir.Write("board.cfg", kTwoLogConfig);
  dir.Write("CALLER1", Call("10-15-91 (19:20)", 10, 25));
  dir.Write("CALLER2", Call("10-16-91 (08:05)", 10, 5));
  RunResult run = RunTierlogIn(dir.path(), {"board.cfg", "/f"});
  Status status;
  status.config = "BOARD.CFG";
  status.form = "FormFeed (12) appended to reports";
  EXPECT_EQ(run.out, Transcript(With(StatusRows(status),
                                     {{17, FinalRow("10-15-91 (19:20)", "10-16-91 (08:05)")}})));
}

TEST(ScreenTranscriptRun, LongLineWrapsAndPositionedRowsStay) {
  ScopedTempDir dir;
  const std::string log(75, 'L');  // "Processing: " and 75: 87 columns
  dir.Write("TIERLOG.CFG", log + "\r\nREPORT.TXT\r\n@Test board\r\n10 Users\r\n*Members\r\n");
  dir.Write(log, Call("10-15-91 (19:20)", 10, 25));
  RunResult run = RunTierlogIn(dir.path(), {});
  // The label's 12 characters and 68 of the name fill the 80 columns of row 3, and the other 7 go
  // to row 4. Each sequential row after that moves down by one, so the subcategories land on row
  // 12, while the final row is placed by number and stays on 17.
  EXPECT_EQ(run.out, Transcript({{1, std::string(kTitleRow)},
                                 {3, "Processing: " + log.substr(0, 68)},
                                 {4, log.substr(68)},
                                 {5, "File Sharing is OFF"},
                                 {7, "For report: REPORT.TXT"},
                                 {8, "Title: Test board"},
                                 {9, "ASCII Text File"},
                                 {11, "Configuration: TIERLOG.CFG"},
                                 {12, "Defined Subcategories:  1"},
                                 {17, FinalRow("10-15-91 (19:20)", "10-15-91 (19:20)")}}));
}

// Runs the program on a pseudo-terminal under script(1), with TERM set to
// `term` (unset when null); gives what reached the terminal, CR LF as LF.
std::string RunOnTerminal(const ScopedTempDir& dir, const char* term) {
  std::string command = "cd '" + dir.path() + "' && ";
  command += term == nullptr ? "env -u TERM" : "env TERM='" + std::string(term) + "'";
  // script gives the program a pseudo-terminal as its stdout; -e passes on the exit status of the
  // program, and the typescript goes to /dev/null. TIERLOG_BINARY must be a string literal, since
  // it is joined to its neighbours at compile time.
  command += " script -qec '" TIERLOG_BINARY "' /dev/null </dev/null";
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return out;
  }
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  // Because of -e, this also fails when the program itself ends with a status other than 0.
  EXPECT_EQ(::pclose(pipe), 0) << command;
  std::string lf;
  for (size_t i = 0; i < out.size(); ++i) {
    // The terminal driver turns LF into CR LF. A CR is dropped only directly before an LF, so a
    // stray one stays and makes the comparison fail.
    if (out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n') continue;
    lf += out[i];
  }
  return lf;
}

TEST(ScreenTranscriptRun, TerminalWithoutUsableTermGetsThePlainText) {
  if (std::system("command -v script >/dev/null 2>&1") != 0) TIERLOG_SKIP_WITHOUT("no script(1)");
  ScopedTempDir dir;
  dir.Write("TIERLOG.CFG", kTwoLogConfig);
  dir.Write("CALLER1", Call("10-15-91 (19:20)", 10, 25));
  dir.Write("CALLER2", Call("10-16-91 (08:05)", 10, 5));
  const std::string expected =
      Transcript(With(StatusRows({}), {{17, FinalRow("10-15-91 (19:20)", "10-16-91 (08:05)")}}));
  // The null entry removes TERM from the environment, which differs from the empty string, where
  // TERM is set but has no value.
  const char* terms[] = {"dumb", "", nullptr};
  for (const char* term : terms) {
    SCOPED_TRACE(term == nullptr ? "TERM unset" : "TERM=" + std::string(term));
    std::string out = RunOnTerminal(dir, term);
    EXPECT_EQ(out.find('\x1b'), std::string::npos);
    EXPECT_EQ(out, expected);
  }
}

TEST(ScreenTranscriptRun, ControlAndHighBytesShowAsCodePage437Glyphs) {
  ScopedTempDir dir;
  // A quoted title item keeps its CR and LF; the first line names logs whose
  // base ends in byte 155.
  dir.Write("TIERLOG.CFG",
            "CALLER\x9b,1,2\r\nREPORT.TXT\r\n"
            "\"@A\x01\x07\x08\t\r\n\x0b\x0c\x1b[2J\x7f\x80\xb0\xe9\xffZ\"\r\n"
            "10 Users\r\n*Members\r\n");
  // The name is split into two literals because a hex escape takes every hex digit that follows:
  // "\x9b1" would be read as one escape, not as byte 155 and the digit 1.
  dir.Write(
      "CALLER\x9b"
      "1",
      Call("10-15-91 (19:20)", 10, 25));
  RunResult run = RunTierlogIn(dir.path(), {});
  Status status;
  status.log = "CALLER\u00a22";
  // Each control byte becomes one visible glyph: tab, CR and LF give U+25CB, U+266A and U+25D9 and
  // do not move the cursor or break the row. ESC becomes an arrow, which leaves "[2J" as plain
  // text instead of a clear-screen sequence.
  status.title =
      "A\u263a\u2022\u25d8\u25cb\u266a\u25d9\u2642\u2640\u2190[2J\u2302\u00c7\u2591\u0398\u00a0Z";
  EXPECT_EQ(run.out, Transcript(With(StatusRows(status),
                                     {{13, Indented("ERROR: CALLER\u00a22 not found!")},
                                      {17, FinalRow("10-15-91 (19:20)", "10-15-91 (19:20)")}})));
  for (char byte : run.out) {
    // Plain char may be signed, which would make the UTF-8 bytes from 128 up negative and fail the
    // test for 32. The braces around `code` in the message print it as a number, not as a
    // character.
    unsigned char code = static_cast<unsigned char>(byte);
    EXPECT_TRUE(code == '\n' || (code >= 32 && code != 127)) << "byte " << int{code};
  }
}

TEST(ScreenTranscriptRun, RunEndingBeforeAnyScreenWritesNothing) {
  struct Case {
    const char* name;
    const char* config;  // null: no configuration file
  };
  // The second configuration exists but its first line names no log. Both runs must stop with
  // status 2 and one error-log entry before even the title row is written.
  const Case cases[] = {
      {"configuration missing", nullptr},
      {"empty log list", "\r\nREPORT.TXT\r\n10 Users\r\n*Members\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    if (c.config != nullptr) dir.Write("TIERLOG.CFG", c.config);
    RunResult run = RunTierlogIn(dir.path(), {});
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ErrorLogBodies(dir).size(), 1u);
  }
}

}  // namespace
}  // namespace tierlog::test
