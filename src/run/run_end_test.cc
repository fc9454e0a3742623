#include "run/run_end.h"

#include <gtest/gtest.h>

namespace tierlog {
namespace {

TEST(RunEnd, ExitStatusOfEachEnd) {
  EXPECT_EQ(ExitStatus(RunEnd::kReportWritten), 0);
  EXPECT_EQ(ExitStatus(RunEnd::kNothingProcessed), 1);
  EXPECT_EQ(ExitStatus(RunEnd::kNoMinutes), 1);
  EXPECT_EQ(ExitStatus(RunEnd::kConfigNotFound), 2);
  EXPECT_EQ(ExitStatus(RunEnd::kTerminalError), 2);
}

EndFacts Terminal(RunStep step, ErrorCode error, std::string_view file, bool has_history) {
  EndFacts facts;
  facts.end = RunEnd::kTerminalError;
  facts.step = step;
  facts.error = error;
  facts.file = file;
  facts.has_history = has_history;
  return facts;
}

TEST(RunEnd, LineSaysWhatEndedTheRunAndWhatWasWritten) {
  struct Case {
    std::string_view name;
    EndFacts facts;
    std::string_view expected;
  };
  EndFacts not_found;
  not_found.end = RunEnd::kConfigNotFound;
  not_found.file = "NONE.CFG";
  EndFacts nothing;
  nothing.end = RunEnd::kNothingProcessed;
  nothing.step = RunStep::kLogRead;
  nothing.has_history = true;
  EndFacts no_minutes;
  no_minutes.end = RunEnd::kNoMinutes;
  no_minutes.step = RunStep::kTotals;
  no_minutes.has_history = true;
  no_minutes.minutes_marker = "      Time Used:";
  EndFacts no_minutes_no_history = no_minutes;
  no_minutes_no_history.has_history = false;
  EndFacts at_line = Terminal(RunStep::kLogRead, ErrorCode::kIllegalFunctionCall, "CALLER2", true);
  at_line.line = 1234;
  EndFacts unlogged =
      Terminal(RunStep::kConfigRead, ErrorCode::kIllegalFunctionCall, "A.CFG", false);
  unlogged.logged = false;

  const Case cases[] = {
      {"configuration not found", not_found,
       "tierlog: error 53 (file not found) opening configuration file NONE.CFG; nothing written; "
       "see TIERLOG.ERR\n"},
      {"nothing processed", nothing,
       "tierlog: no caller log processed (none found, or none held a dated line); nothing "
       "written; see TIERLOG.ERR\n"},
      {"no minutes, with history", no_minutes,
       "tierlog: no minutes found (looked for lines beginning with \"      Time Used:\"); history "
       "updated, no report written\n"},
      {"no minutes, without history", no_minutes_no_history,
       "tierlog: no minutes found (looked for lines beginning with \"      Time Used:\"); nothing "
       "written\n"},
      {"configuration open",
       Terminal(RunStep::kConfigOpen, ErrorCode::kPathNotFound, "X\\A.CFG", false),
       "tierlog: error 76 (path not found) opening configuration file X\\A.CFG; nothing written; "
       "see TIERLOG.ERR\n"},
      {"configuration read, error log unwritable", unlogged,
       "tierlog: error 5 (illegal function call) reading configuration file A.CFG; nothing "
       "written; could not write TIERLOG.ERR\n"},
      {"history read",
       Terminal(RunStep::kHistoryRead, ErrorCode::kPathFileAccessError, "H.DAT", true),
       "tierlog: error 75 (path/file access error) reading history file H.DAT; nothing written; "
       "see TIERLOG.ERR\n"},
      {"log open", Terminal(RunStep::kLogOpen, ErrorCode::kBadFileName, "CALLER1", true),
       "tierlog: error 64 (bad file name) opening caller log CALLER1; nothing written; see "
       "TIERLOG.ERR\n"},
      {"log with an empty name",
       Terminal(RunStep::kLogOpen, ErrorCode::kBadFileNameOrNumber, "", false),
       "tierlog: error 52 (bad file name or number) opening caller log (empty name); nothing "
       "written; see TIERLOG.ERR\n"},
      {"log read, line unknown",
       Terminal(RunStep::kLogRead, ErrorCode::kDeviceIoError, "CALLER1", false),
       "tierlog: error 57 (device I/O error) reading caller log CALLER1; nothing written; see "
       "TIERLOG.ERR\n"},
      {"log read at a line", at_line,
       "tierlog: error 5 (illegal function call) reading caller log CALLER2, line 1234; nothing "
       "written; see TIERLOG.ERR\n"},
      {"waiting for the lock, with history",
       Terminal(RunStep::kOutputLock, ErrorCode::kPermissionDenied, "H.DAT", true),
       "tierlog: error 70 (permission denied) waiting for another run to finish with history "
       "file H.DAT; nothing written; see TIERLOG.ERR\n"},
      {"waiting for the lock, without history",
       Terminal(RunStep::kOutputLock, ErrorCode::kPermissionDenied, "R.TXT", false),
       "tierlog: error 70 (permission denied) waiting for another run to finish with report "
       "R.TXT; nothing written; see TIERLOG.ERR\n"},
      // The old history stays until the new one is complete.
      {"history write", Terminal(RunStep::kHistoryWrite, ErrorCode::kDiskFull, "H.DAT", true),
       "tierlog: error 61 (disk full) writing history file H.DAT; nothing written; see "
       "TIERLOG.ERR\n"},
      {"totals", Terminal(RunStep::kTotals, ErrorCode::kOverflow, "", true),
       "tierlog: error 6 (overflow) adding up the totals; history updated, no report written; "
       "see TIERLOG.ERR\n"},
      {"configuration check", Terminal(RunStep::kConfigCheck, ErrorCode::kOutOfMemory, "", false),
       "tierlog: error 7 (out of memory) checking the configuration; nothing written; see "
       "TIERLOG.ERR\n"},
      {"report create, with history",
       Terminal(RunStep::kReportCreate, ErrorCode::kPathNotFound, "REPORTS\\SECURITY.RPT", true),
       "tierlog: error 76 (path not found) creating report REPORTS\\SECURITY.RPT; history "
       "updated, no report written; see TIERLOG.ERR\n"},
      {"report create, without history",
       Terminal(RunStep::kReportCreate, ErrorCode::kPathNotFound, "REPORTS\\SECURITY.RPT", false),
       "tierlog: error 76 (path not found) creating report REPORTS\\SECURITY.RPT; nothing "
       "written; see TIERLOG.ERR\n"},
      {"report write", Terminal(RunStep::kReportWrite, ErrorCode::kDivisionByZero, "R.TXT", true),
       "tierlog: error 11 (division by zero) writing report R.TXT; history updated, no report "
       "written; see TIERLOG.ERR\n"},
      {"report write, without history",
       Terminal(RunStep::kReportWrite, ErrorCode::kDiskFull, "R.TXT", false),
       "tierlog: error 61 (disk full) writing report R.TXT; nothing written; see "
       "TIERLOG.ERR\n"},
      {"report over an input",
       Terminal(RunStep::kReportCheck, ErrorCode::kFileAlreadyOpen, "CALLER1", true),
       "tierlog: error 55 (file already open) checking report name CALLER1 (a file the run reads "
       "or keeps); nothing written; see TIERLOG.ERR\n"},
      {"history over an input",
       Terminal(RunStep::kHistoryCheck, ErrorCode::kFileAlreadyOpen, "TIERLOG.CFG", true),
       "tierlog: error 55 (file already open) checking history name TIERLOG.CFG (a file the run "
       "reads or keeps); nothing written; see TIERLOG.ERR\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EndLine(c.facts), c.expected);
  }
  EXPECT_EQ(EndLine(EndFacts{}), "");  // a written report says nothing
}

TEST(RunEnd, BytesOfNamesAreShownAsGlyphs) {
  // ESC [ 2 J would clear the terminal; BEL, CR, LF and DEL would act on it.
  EndFacts facts =
      Terminal(RunStep::kLogOpen, ErrorCode::kPathNotFound, "A\x1b[2J\a\r\n\x7f\x9b\xff", false);
  EXPECT_EQ(EndLine(facts),
            "tierlog: error 76 (path not found) opening caller log "
            "A\u2190[2J\u2022\u266a\u25d9\u2302\u00a2\u00a0; nothing written; see TIERLOG.ERR\n");
  EXPECT_EQ(StderrLine(std::string_view("x\0y\t", 4)), "x y\u25cb\n");
}

}  // namespace
}  // namespace tierlog
