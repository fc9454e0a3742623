#include "run/run_end.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tierlog {
namespace {

TEST(RunEnd, ExitStatusOfEachEnd) {
  EXPECT_EQ(ExitStatus(RunEnd::kReportWritten), 0);
  EXPECT_EQ(ExitStatus(RunEnd::kLogsMissing), 3);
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
  facts.history_name = has_history ? "H.DAT" : "";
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
  not_found.directory = "/srv/bbs/tierlog";
  EndFacts nothing;
  nothing.end = RunEnd::kNothingProcessed;
  nothing.step = RunStep::kLogRead;
  nothing.history_name = "H.DAT";
  EndFacts no_minutes;
  no_minutes.end = RunEnd::kNoMinutes;
  no_minutes.step = RunStep::kTotals;
  no_minutes.history_name = "SECURITY.HST";
  no_minutes.minutes_marker = "      Time Used:";
  EndFacts no_minutes_no_history = no_minutes;
  no_minutes_no_history.history_name = "";
  EndFacts at_line = Terminal(RunStep::kLogRead, ErrorCode::kIllegalFunctionCall, "CALLER2", true);
  at_line.line = 1234;
  EndFacts unlogged =
      Terminal(RunStep::kConfigRead, ErrorCode::kIllegalFunctionCall, "A.CFG", false);
  unlogged.logged = false;

  const Case cases[] = {
      {"configuration not found", not_found,
       "tierlog: error 53 (file not found) opening configuration file NONE.CFG (looked for in "
       "/srv/bbs/tierlog); nothing written; see TIERLOG.ERR\n"},
      {"nothing processed", nothing,
       "tierlog: no caller log processed (none found, or none held a dated line); nothing "
       "written; see TIERLOG.ERR\n"},
      {"no minutes, with history", no_minutes,
       "tierlog: no minutes found (looked for lines beginning with \"      Time Used:\"); history "
       "updated: SECURITY.HST now holds this run's calls without their minutes, so restore it "
       "from its copy or delete it before the next run with a corrected marker; no report "
       "written\n"},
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EndLine(c.facts), c.expected);
  }
  EXPECT_EQ(EndLine(EndFacts{}), "");  // a written report says nothing
}

LogOutcome Missing(std::string_view name, std::string_view directory) {
  LogOutcome log;
  log.name = name;
  log.directory = directory;
  return log;
}

LogOutcome Found(std::string_view name, bool line_feeds_only = false) {
  LogOutcome log;
  log.name = name;
  log.found = true;
  log.line_feeds_only = line_feeds_only;
  return log;
}

TEST(RunEnd, LogsNotFoundAreNamedWithWhereTheyWereLookedForAndWhatToDo) {
  struct Case {
    std::string_view name;
    RunEnd end;
    std::vector<LogOutcome> logs;
    std::string_view history;
    std::string_view expected;
  };
  const Case cases[] = {
      {"one of three missing, with a history",
       RunEnd::kLogsMissing,
       {Found("CALLER1"), Found("CALLER2"), Missing("CALLER4", "/srv/bbs")},
       "SECURITY.HST",
       "tierlog: caller log CALLER4 not found (looked for in /srv/bbs): its calls are not in "
       "this report, and once the history SECURITY.HST has moved past them they will not be "
       "counted later: restore the history from its copy before the next run; history updated, "
       "report written; see TIERLOG.ERR\n"},
      {"two of three missing, without a history",
       RunEnd::kLogsMissing,
       {Missing("CALLER1", "/srv/bbs"), Found("CALLER2"), Missing("CALLER3", "/srv/bbs")},
       "",
       "tierlog: caller logs CALLER1 and CALLER3 not found (looked for in /srv/bbs): their calls "
       "are not in this report; report written; see TIERLOG.ERR\n"},
      {"missing in two directories",
       RunEnd::kLogsMissing,
       {Missing("A\\L1", "/b/A"), Missing("B\\L2", "/b/B"), Missing("A\\L3", "/b/A"), Found("L4")},
       "",
       "tierlog: caller logs A\\L1 and A\\L3 not found (looked for in /b/A), B\\L2 not found "
       "(looked for in /b/B): their calls are not in this report; report written; see "
       "TIERLOG.ERR\n"},
      {"every log missing",
       RunEnd::kNothingProcessed,
       {Missing("CALLER1", "/home/sysop"), Missing("CALLER2", "/home/sysop")},
       "SECURITY.HST",
       "tierlog: no caller log processed: CALLER1 and CALLER2 not found (looked for in "
       "/home/sysop); nothing written; see TIERLOG.ERR\n"},
      {"logs with converted line ends",
       RunEnd::kNothingProcessed,
       {Found("CALLER1", true), Found("CALLER2", true), Found("CALLER3", true)},
       "",
       "tierlog: no caller log processed: CALLER1, CALLER2 and CALLER3 hold no dated line, and "
       "their line ends look converted (line feeds without carriage returns, where caller logs "
       "have CR LF); nothing written; see TIERLOG.ERR\n"},
      {"each log for its own reason",
       RunEnd::kNothingProcessed,
       {Found("CALLER1"), Missing("CALLER2", "/srv/bbs"), Found("CALLER3", true)},
       "",
       "tierlog: no caller log processed: CALLER2 not found (looked for in /srv/bbs); CALLER1 "
       "holds no dated line; CALLER3 holds no dated line, and its line ends look converted (line "
       "feeds without carriage returns, where caller logs have CR LF); nothing written; see "
       "TIERLOG.ERR\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EndFacts facts;
    facts.end = c.end;
    facts.step = RunStep::kLogRead;
    facts.logs = c.logs;
    facts.history_name = c.history;
    EXPECT_EQ(EndLine(facts), c.expected);
  }
}

TEST(RunEnd, ClashNamesBothFiles) {
  struct Case {
    RunStep step;
    std::string_view file;
    OutputClash clash;
    std::string_view expected;
  };
  const Case cases[] = {
      {RunStep::kReportCheck,
       "caller1",
       {ClashingOutput::kReport, ClashedFile::kCallerLog, "CALLER1", "caller1"},
       "checking report name caller1: it leads to the same file as caller log CALLER1"},
      {RunStep::kReportCheck,
       "TIERLOG.CFG",
       {ClashingOutput::kReport, ClashedFile::kConfiguration, "TIERLOG.CFG", "TIERLOG.CFG"},
       "checking report name TIERLOG.CFG: it leads to the same file as the configuration file "
       "TIERLOG.CFG"},
      {RunStep::kHistoryCheck,
       ".\\TIERLOG.ERR",
       {ClashingOutput::kHistory, ClashedFile::kErrorLog, "TIERLOG.ERR", ".\\TIERLOG.ERR"},
       "checking history name .\\TIERLOG.ERR: it leads to the same file as the error log "
       "TIERLOG.ERR"},
      {RunStep::kHistoryCheck,
       "SECURITY.RPT",
       {ClashingOutput::kHistory, ClashedFile::kReport, "security.rpt", "SECURITY.RPT"},
       "checking history name SECURITY.RPT: it leads to the same file as the report "
       "security.rpt"},
      {RunStep::kErrorLogCheck,
       "TIERLOG.ERR",
       {ClashingOutput::kErrorLog, ClashedFile::kCallerLog, "CALLER2", "TIERLOG.ERR"},
       "checking error log name TIERLOG.ERR: it leads to the same file as caller log CALLER2"},
      {RunStep::kLogCheck,
       "HIST\\TIERLOG.LCK",
       {ClashingOutput::kCallerLog, ClashedFile::kLockFile, "HIST/TIERLOG.LCK",
        "HIST\\TIERLOG.LCK"},
       "checking caller log name HIST\\TIERLOG.LCK: it leads to the same file as the lock file "
       "\"HIST/TIERLOG.LCK\" of the runs that replace files there"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EndFacts facts = Terminal(c.step, ErrorCode::kFileAlreadyOpen, c.file, true);
    facts.clash = &c.clash;
    EXPECT_EQ(EndLine(facts), "tierlog: error 55 (file already open) " + std::string(c.expected) +
                                  "; nothing written; see TIERLOG.ERR\n");
  }
}

TEST(RunEnd, RefusedLinkNamesTheLinkItsOwnerAndWhy) {
  const RefusedLink link{"/srv/drop/HIST.DAT", "/srv/drop", 1000, "mallory"};
  const RefusedLink nameless{"HIST.DAT", ".", 4321, ""};
  const std::string why =
      ", neither this user nor the owner of \"/srv/drop\", a sticky directory that every user "
      "may write: such a link may have been put there by anyone, and is not followed; remove it";
  struct Case {
    RunStep step;
    std::string_view file;
    const RefusedLink* link;
    std::string expected;
  };
  const Case cases[] = {
      {RunStep::kHistoryCheck, "/srv/drop/HIST.DAT", &link,
       "checking history name \"/srv/drop/HIST.DAT\": the symbolic link \"/srv/drop/HIST.DAT\" "
       "belongs to user 1000 (mallory)" +
           why},
      {RunStep::kErrorLogCheck, "TIERLOG.ERR", &nameless,
       "checking error log name \"TIERLOG.ERR\": the symbolic link \"HIST.DAT\" belongs to user "
       "4321, neither this user nor the owner of \".\", a sticky directory that every user may "
       "write: such a link may have been put there by anyone, and is not followed; remove it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EndFacts facts = Terminal(c.step, ErrorCode::kPathFileAccessError, c.file, true);
    facts.refused_link = c.link;
    EXPECT_EQ(EndLine(facts), "tierlog: error 75 (path/file access error) " + c.expected +
                                  "; nothing written; see TIERLOG.ERR\n");
  }
}

TEST(RunEnd, UnusableLockFileIsNamedWithWhyAndWhatToDo) {
  const struct {
    UnusableLockFile::Why why;
    std::string_view words;
  } cases[] = {
      {UnusableLockFile::kLink, "is a symbolic link, which is never followed"},
      {UnusableLockFile::kNotAFile, "is not a regular file"},
      {UnusableLockFile::kCannotOpen, "cannot be opened by this user"},
      {UnusableLockFile::kCannotLock, "cannot be locked on this file system"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    EndFacts facts =
        Terminal(RunStep::kOutputLock, ErrorCode::kPathFileAccessError, "HIST.DAT", true);
    facts.history_name = "HIST.DAT";
    facts.unusable_lock = UnusableLockFile{"TIERLOG.LCK", c.why};
    EXPECT_EQ(EndLine(facts),
              "tierlog: error 75 (path/file access error) locking history file \"HIST.DAT\": its "
              "lock file \"TIERLOG.LCK\" " +
                  std::string(c.words) +
                  ", so the run cannot keep other runs out; remove it; nothing written; see "
                  "TIERLOG.ERR\n");
  }
}

TEST(RunEnd, ConfigurationLinesAndConvertedLineEnds) {
  EndFacts at_line =
      Terminal(RunStep::kConfigRead, ErrorCode::kIllegalFunctionCall, "TIERLOG.CFG", false);
  at_line.line = 12;
  EXPECT_EQ(EndLine(at_line),
            "tierlog: error 5 (illegal function call) reading configuration file TIERLOG.CFG, line "
            "12; nothing written; see TIERLOG.ERR\n");

  EndFacts converted =
      Terminal(RunStep::kConfigRead, ErrorCode::kInputPastEndOfFile, "MY.CFG", false);
  converted.line = 1;
  converted.config_name = "MY.CFG";
  converted.config_line_feeds = true;
  EXPECT_EQ(EndLine(converted),
            "tierlog: error 62 (input past end of file) reading configuration file MY.CFG, line 1; "
            "the first line of MY.CFG runs past a line feed: its line ends look converted (the "
            "configuration needs CR LF); nothing written; see TIERLOG.ERR\n");
}

TEST(RunEnd, BytesOfNamesAreShownAsGlyphs) {
  // ESC [ 2 J would clear the terminal; BEL, CR, LF and DEL would act on it.
  EndFacts facts =
      Terminal(RunStep::kLogOpen, ErrorCode::kPathNotFound, "A\x1b[2J\a\r\n\x7f\x9b\xff", false);
  EXPECT_EQ(EndLine(facts),
            "tierlog: error 76 (path not found) opening caller log "
            "A\u2190[2J\u2022\u266a\u25d9\u2302\u00a2\u00a0; nothing written; see TIERLOG.ERR\n");
  EXPECT_EQ(StderrLine(std::string_view("x\0y\t", 4)), "x y\u25cb\n");

  // A directory the system names is shown as its text where that is
  // printable UTF-8, and byte by byte otherwise.
  EndFacts not_found;
  not_found.end = RunEnd::kConfigNotFound;
  not_found.file = "CFG\x82";
  for (auto [directory, shown] :
       {std::pair<std::string_view, std::string_view>{"/home/jos\xc3\xa9", "/home/jos\u00e9"},
        {"/tmp/\x1b[2J", "/tmp/\u2190[2J"},
        {"/tmp/\xc2\x9b", "/tmp/\u252c\u00a2"},
        {"/tmp/\xe9t\xe9", "/tmp/\u0398t\u0398"}}) {
    not_found.directory = directory;
    EXPECT_EQ(EndLine(not_found),
              "tierlog: error 53 (file not found) opening configuration file "
              "CFG\u00e9 (looked for in " +
                  std::string(shown) + "); nothing written; see TIERLOG.ERR\n");
  }
}

}  // namespace
}  // namespace tierlog
