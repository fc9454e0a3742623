/*
 * Checks the exit status and the stderr text of a run's end by filling in EndFacts by hand and
 * comparing what ExitStatus, EndLine and StderrLine return with values spelled out here. Small
 * helpers build the usual starting facts, and a test then sets the fields it is about and leaves
 * the others at their defaults. EndFacts holds views, spans and pointers, so the names, logs and
 * notices behind it must outlive the call; the tests keep them in literals, tables or locals of
 * the enclosing scope. Except for the hints after a directory, complete texts are compared, so a
 * change of wording has to be made here as well.
 */
#include "run/run_end.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tierlog {
namespace {

// Each end is checked twice on the same facts, so a pair of numbers shows what a notice alone
// changes. A written report goes from 0 to 3, while the other four ends keep their 1 or 2: a
// notice must not hide that no report came out.
TEST(RunEnd, ExitStatusOfEachEndWithAndWithoutNotices) {
  struct Case {
    RunEnd end;
    int without, with;  // the status without notices, and with one
  };
  const Case kCases[] = {
      {RunEnd::kReportWritten, 0, 3}, {RunEnd::kNothingProcessed, 1, 1},
      {RunEnd::kNoMinutes, 1, 1},     {RunEnd::kConfigNotFound, 2, 2},
      {RunEnd::kTerminalError, 2, 2},
  };
  // Declared outside the loop because facts.notices is a span and copies nothing: the array must
  // still exist when ExitStatus reads it.
  const Notice notice[] = {{.kind = NoticeKind::kCallsWithoutMinutes, .count = 1}};
  for (const Case& c : kCases) {
    // A scoped enum cannot be streamed as it is, hence the cast. The trace shows the position in
    // RunEnd counted from 0, so a failure traced as 2 is kNoMinutes.
    SCOPED_TRACE(static_cast<int>(c.end));
    EndFacts facts;
    facts.end = c.end;
    EXPECT_EQ(ExitStatus(facts), c.without);
    // Set only after the first check, which relies on the empty span that a fresh EndFacts starts
    // with.
    facts.notices = notice;
    EXPECT_EQ(ExitStatus(facts), c.with);
  }
}

EndFacts Terminal(RunStep step, ErrorCode error, std::string_view file, bool has_history) {
  EndFacts facts;
  facts.end = RunEnd::kTerminalError;
  facts.step = step;
  facts.error = error;
  facts.file = file;
  // Whether a history is configured decides the last part of the line once the run is past
  // kHistoryWrite. A failure at kReportCreate reads "history updated, no report written" with
  // H.DAT, but "nothing written" with the empty name.
  facts.history_name = has_history ? "H.DAT" : "";
  return facts;
}

// Goes through the steps of a run to pin down what each line claims was written. The turning point
// is kHistoryWrite: up to and including it, a failed run with a history still says "nothing
// written", and from kTotals on it says "history updated, no report written". The table holds
// cases on both sides of that point, and pairs with and without a history for the steps where the
// answer differs.
TEST(RunEnd, LineSaysWhatEndedTheRunAndWhatWasWritten) {
  struct Case {
    std::string_view name;
    EndFacts facts;
    std::string_view expected;
  };
  // The error is left unset: kFileNotFound is the default of EndFacts, and the expected line shows
  // it as error 53. The directory is the one the line quotes after "looked for in".
  EndFacts not_found;
  not_found.end = RunEnd::kConfigNotFound;
  not_found.file = "NONE.CFG";
  not_found.directory = "/srv/bbs/tierlog";
  // No logs are listed here, so the line can give just the general reason, "none found, or none
  // held a dated line". With logs in the facts it names each one instead, as the test of missing
  // logs below shows.
  EndFacts nothing;
  nothing.end = RunEnd::kNothingProcessed;
  nothing.step = RunStep::kLogRead;
  nothing.history_name = "H.DAT";
  // This end comes at kTotals, after the history was written, so its line must warn that the
  // history now holds calls without their minutes. The marker begins with six blanks, which the
  // quotes in the expected text make visible. The line does not refer to TIERLOG.ERR, unlike those
  // of the other ends without a report in the table.
  EndFacts no_minutes;
  no_minutes.end = RunEnd::kNoMinutes;
  no_minutes.step = RunStep::kTotals;
  no_minutes.history_name = "SECURITY.HST";
  no_minutes.minutes_marker = "      Time Used:";
  // A copy with the history taken away: there is then nothing to restore, so the warning goes and
  // the same end reads "nothing written".
  EndFacts no_minutes_no_history = no_minutes;
  no_minutes_no_history.history_name = "";
  EndFacts at_line = Terminal(RunStep::kLogRead, ErrorCode::kIllegalFunctionCall, "CALLER2", true);
  at_line.line = 1234;
  EndFacts unlogged =
      Terminal(RunStep::kConfigRead, ErrorCode::kIllegalFunctionCall, "A.CFG", false);
  // The error log itself could not be written, so "could not write TIERLOG.ERR" takes the place of
  // "see TIERLOG.ERR"; sending the sysop to a file that lacks the entry would mislead.
  unlogged.logged = false;

  // Some rows hold special wording. An empty log name is shown as "(empty name)" instead of empty
  // quotes. Error 70 at kOutputLock reads "another run holds the lock" and names the history or
  // the report, whichever `file` and the history name lead to. An error 55 at kReportCheck without
  // a clash in the facts falls back on the general "a file the run reads or keeps";
  // ClashNamesBothFiles covers the exact form.
  const Case cases[] = {
      {"configuration not found", not_found,
       "tierlog: error 53 (file not found) opening configuration file \"NONE.CFG\" (looked for "
       "in \"/srv/bbs/tierlog\"); nothing written; see TIERLOG.ERR\n"},
      {"nothing processed", nothing,
       "tierlog: no caller log processed (none found, or none held a dated line); nothing "
       "written; see TIERLOG.ERR\n"},
      {"no minutes, with history", no_minutes,
       "tierlog: no minutes found (looked for lines beginning with \"      Time Used:\"); history "
       "updated: \"SECURITY.HST\" now holds this run's calls without their minutes, so restore it "
       "from its copy or delete it before the next run with a corrected marker; no report "
       "written\n"},
      {"no minutes, without history", no_minutes_no_history,
       "tierlog: no minutes found (looked for lines beginning with \"      Time Used:\"); nothing "
       "written\n"},
      {"configuration open",
       Terminal(RunStep::kConfigOpen, ErrorCode::kPathNotFound, "X\\A.CFG", false),
       "tierlog: error 76 (path not found) opening configuration file \"X\\A.CFG\"; nothing "
       "written; see TIERLOG.ERR\n"},
      {"configuration read, error log unwritable", unlogged,
       "tierlog: error 5 (illegal function call) reading configuration file \"A.CFG\"; nothing "
       "written; could not write TIERLOG.ERR\n"},
      {"history read",
       Terminal(RunStep::kHistoryRead, ErrorCode::kPathFileAccessError, "H.DAT", true),
       "tierlog: error 75 (path/file access error) reading history file \"H.DAT\"; nothing "
       "written; see TIERLOG.ERR\n"},
      {"log open", Terminal(RunStep::kLogOpen, ErrorCode::kBadFileName, "CALLER1", true),
       "tierlog: error 64 (bad file name) opening caller log \"CALLER1\"; nothing written; see "
       "TIERLOG.ERR\n"},
      {"log with an empty name",
       Terminal(RunStep::kLogOpen, ErrorCode::kBadFileNameOrNumber, "", false),
       "tierlog: error 52 (bad file name or number) opening caller log (empty name); nothing "
       "written; see TIERLOG.ERR\n"},
      {"log read, line unknown",
       Terminal(RunStep::kLogRead, ErrorCode::kDeviceIoError, "CALLER1", false),
       "tierlog: error 57 (device I/O error) reading caller log \"CALLER1\"; nothing written; "
       "see TIERLOG.ERR\n"},
      {"log read at a line", at_line,
       "tierlog: error 5 (illegal function call) reading caller log \"CALLER2\", line 1234; "
       "nothing written; see TIERLOG.ERR\n"},
      {"waiting for the lock, with history",
       Terminal(RunStep::kOutputLock, ErrorCode::kPermissionDenied, "H.DAT", true),
       "tierlog: error 70 (another run holds the lock) waiting for it to finish with history "
       "file \"H.DAT\"; nothing written; see TIERLOG.ERR\n"},
      {"waiting for the lock, without history",
       Terminal(RunStep::kOutputLock, ErrorCode::kPermissionDenied, "R.TXT", false),
       "tierlog: error 70 (another run holds the lock) waiting for it to finish with report "
       "\"R.TXT\"; nothing written; see TIERLOG.ERR\n"},
      // The old history stays until the new one is complete.
      {"history write", Terminal(RunStep::kHistoryWrite, ErrorCode::kDiskFull, "H.DAT", true),
       "tierlog: error 61 (disk full) writing history file \"H.DAT\"; nothing written; "
       "see TIERLOG.ERR\n"},
      {"totals", Terminal(RunStep::kTotals, ErrorCode::kOverflow, "", true),
       "tierlog: error 6 (overflow) adding up the totals; history updated, no report written; "
       "see TIERLOG.ERR\n"},
      {"configuration check", Terminal(RunStep::kConfigCheck, ErrorCode::kOutOfMemory, "", false),
       "tierlog: error 7 (out of memory) checking the configuration; nothing written; see "
       "TIERLOG.ERR\n"},
      {"report create, with history",
       Terminal(RunStep::kReportCreate, ErrorCode::kPathNotFound, "REPORTS\\SECURITY.RPT", true),
       "tierlog: error 76 (path not found) creating report \"REPORTS\\SECURITY.RPT\"; "
       "history updated, no report written; see TIERLOG.ERR\n"},
      {"report create, without history",
       Terminal(RunStep::kReportCreate, ErrorCode::kPathNotFound, "REPORTS\\SECURITY.RPT", false),
       "tierlog: error 76 (path not found) creating report \"REPORTS\\SECURITY.RPT\"; "
       "nothing written; see TIERLOG.ERR\n"},
      {"report write", Terminal(RunStep::kReportWrite, ErrorCode::kDivisionByZero, "R.TXT", true),
       "tierlog: error 11 (division by zero) writing report \"R.TXT\"; history updated, no "
       "report written; see TIERLOG.ERR\n"},
      {"report write, without history",
       Terminal(RunStep::kReportWrite, ErrorCode::kDiskFull, "R.TXT", false),
       "tierlog: error 61 (disk full) writing report \"R.TXT\"; nothing written; see "
       "TIERLOG.ERR\n"},
      {"report over an input",
       Terminal(RunStep::kReportCheck, ErrorCode::kFileAlreadyOpen, "CALLER1", true),
       "tierlog: error 55 (file already open) checking report name \"CALLER1\" (a file the run "
       "reads or keeps); nothing written; see TIERLOG.ERR\n"},
  };
  for (const Case& c : cases) {
    // Names the row in a failure message, since the loop's EXPECT_EQ has the same source line for
    // them all.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EndLine(c.facts), c.expected);
  }
  // Default facts mean a written report without notices, and the result must be truly empty: even
  // a lone line feed would put a blank line on stderr after a good run.
  EXPECT_EQ(EndLine(EndFacts{}), "");  // a written report says nothing
}

// A log that was looked for and not found. `found` keeps its default, false, and that is what puts
// the name in the "not found" part of a line; `directory` is quoted with it and also decides which
// names are grouped together.
LogOutcome Missing(std::string_view name, std::string_view directory) {
  LogOutcome log;
  log.name = name;
  log.directory = directory;
  return log;
}

// A log that was found but in which no dated line was read, as `dated` stays false. In a
// kNothingProcessed end that is its reason for being named. Under a kLogsNotFound notice it is
// passed over, because only missing logs belong there.
LogOutcome Found(std::string_view name, bool line_feeds_only = false) {
  LogOutcome log;
  log.name = name;
  log.found = true;
  log.line_feeds_only = line_feeds_only;
  return log;
}

// Covers how several logs are put into one sentence. Missing logs are grouped by directory, not by
// neighbourhood: A\L1 and A\L3 share "/b/A" and are joined, although B\L2 stands between them in
// the list. Two names are joined by "and", three by a comma and "and", and the verb and "its" or
// "their" follow the number. Where no log was processed, missing logs come first, then those
// without dated lines, then those whose line ends look converted.
TEST(RunEnd, LogsNotFoundAreNamedWithWhereTheyWereLookedForAndWhatToDo) {
  struct Case {
    std::string_view name;
    RunEnd end;
    std::vector<LogOutcome> logs;
    // Empty for no history. With one, the sentence also warns that the missed calls will not be
    // counted later; without one, the next run starts from nothing held, and the warning would be
    // untrue.
    std::string_view history;
    std::string_view expected;
  };
  const Case cases[] = {
      {"one of three missing, with a history",
       RunEnd::kReportWritten,
       {Found("CALLER1"), Found("CALLER2"), Missing("CALLER4", "/srv/bbs")},
       "SECURITY.HST",
       "tierlog: caller log \"CALLER4\" not found (looked for in \"/srv/bbs\"): its calls are not "
       "in this report, and once the history \"SECURITY.HST\" has moved past them they will not "
       "be counted later: restore the history from its copy before the next run; history "
       "updated, report written; see TIERLOG.ERR\n"},
      {"two of three missing, without a history",
       RunEnd::kReportWritten,
       {Missing("CALLER1", "/srv/bbs"), Found("CALLER2"), Missing("CALLER3", "/srv/bbs")},
       "",
       "tierlog: caller logs \"CALLER1\" and \"CALLER3\" not found (looked for in \"/srv/bbs\"): "
       "their calls are not in this report; report written; see TIERLOG.ERR\n"},
      {"missing in two directories",
       RunEnd::kReportWritten,
       {Missing("A\\L1", "/b/A"), Missing("B\\L2", "/b/B"), Missing("A\\L3", "/b/A"), Found("L4")},
       "",
       "tierlog: caller logs \"A\\L1\" and \"A\\L3\" not found (looked for in \"/b/A\"), "
       "\"B\\L2\" not found (looked for in \"/b/B\"): their calls are not in this report; report "
       "written; see TIERLOG.ERR\n"},
      {"every log missing",
       RunEnd::kNothingProcessed,
       {Missing("CALLER1", "/home/sysop"), Missing("CALLER2", "/home/sysop")},
       "SECURITY.HST",
       "tierlog: no caller log processed: \"CALLER1\" and \"CALLER2\" not found (looked for in "
       "\"/home/sysop\"); nothing written; see TIERLOG.ERR\n"},
      {"logs with converted line ends",
       RunEnd::kNothingProcessed,
       {Found("CALLER1", true), Found("CALLER2", true), Found("CALLER3", true)},
       "",
       "tierlog: no caller log processed: \"CALLER1\", \"CALLER2\" and \"CALLER3\" hold no dated "
       "line, and their line ends look converted (line feeds without carriage returns, where "
       "caller logs have CR LF); nothing written; see TIERLOG.ERR\n"},
      {"each log for its own reason",
       RunEnd::kNothingProcessed,
       {Found("CALLER1"), Missing("CALLER2", "/srv/bbs"), Found("CALLER3", true)},
       "",
       "tierlog: no caller log processed: \"CALLER2\" not found (looked for in \"/srv/bbs\"); "
       "\"CALLER1\" holds no dated line; \"CALLER3\" holds no dated line, and its line ends look "
       "converted (line feeds without carriage returns, where caller logs have CR LF); nothing "
       "written; see TIERLOG.ERR\n"},
  };
  // A single notice stands for all missing logs together and carries no names. EndLine takes them
  // from facts.logs, so two missing logs still give one line.
  const Notice not_found[] = {{.kind = NoticeKind::kLogsNotFound}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EndFacts facts;
    facts.end = c.end;
    // The step stays at kLogRead even for the written reports, and the expected text is
    // nevertheless "report written": for that end the last part of the line follows from the end
    // and the history name, not from the step.
    facts.step = RunStep::kLogRead;
    facts.logs = c.logs;
    facts.history_name = c.history;
    // An end without any processed log names the missing logs in its own line. With the notice as
    // well, they would be reported twice, as each notice adds a line.
    if (c.end == RunEnd::kReportWritten) facts.notices = not_found;
    EXPECT_EQ(EndLine(facts), c.expected);
  }
}

// Hints are guesses at why a name led nowhere, added where its spelling gives them away. When
// several fit, the byte-order mark comes before the blank, and a drive letter before the blank. A
// drive letter counts only at the very start of the name: "PCB\C:LOG" gets no hint, nor does
// "C:\CALLER " behind a byte-order mark, whose three bytes come first.
TEST(RunEnd, NamesNotFoundGetTheHintsThatFitThem) {
  struct Case {
    std::string_view name;
    std::string_view log;
    // True for a system where C: really is a drive. The hint about drive letters would be false
    // there, so the same kind of name must get none.
    bool names_have_drives;
    std::string_view hints;  // in the parentheses, after the directory
  };
  // The mark is a string literal of its own because a hex escape takes in every hex digit that
  // follows: written together with CALLER1, "\xBF" would swallow the C and the A. Adjacent
  // literals are joined only after their escapes have been read.
  const Case kCases[] = {
      {"a plain name", "CALLER1", false, ""},
      {"a drive letter", "C:\\PCB\\CALLER1", false, "; drive letters mean nothing on this system"},
      {"a drive letter where drives are names", "c:\\PCB\\CALLER1", true, ""},
      {"a colon later on", "PCB\\C:LOG", false, ""},
      {"a byte-order mark",
       "\xEF\xBB\xBF"
       "CALLER1",
       false,
       "; the configuration begins with a UTF-8 byte-order mark, which became part of the name: "
       "save it without one"},
      {"a blank at the end", "CALLER1 ", false, "; a blank at the end of a name is part of it"},
      {"a mark and a blank",
       "\xEF\xBB\xBF"
       "C:\\CALLER ",
       false,
       "; the configuration begins with a UTF-8 byte-order mark, which became part of the name: "
       "save it without one; a blank at the end of a name is part of it"},
  };
  const Notice not_found[] = {{.kind = NoticeKind::kLogsNotFound}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const LogOutcome logs[] = {Missing(c.log, "/srv/bbs")};
    EndFacts facts;
    facts.logs = logs;
    facts.notices = not_found;
    facts.names_have_drives = c.names_have_drives;
    const std::string line = EndLine(facts);
    const std::string_view directory = "(looked for in \"/srv/bbs\"";
    const size_t at = line.find(directory);
    // Ends the whole test, not just this case, when the directory is not in the line. Going on
    // would add to npos, which wraps round to a small position, and the check below would then
    // compare unrelated text.
    ASSERT_NE(at, std::string::npos) << line;
    // Two characters more than the hints are compared, the "):" that closes the parentheses. For a
    // name without hints this is the entire check: the parenthesis must close right after the
    // directory, so an unwanted hint fails the case too.
    EXPECT_EQ(line.substr(at + directory.size(), c.hints.size() + 2), std::string(c.hints) + "):")
        << line;
  }

  // A path that leads nowhere ends the run; its line gets the hints too.
  struct TerminalCase {
    EndFacts facts;
    std::string_view expected;
  };
  // A terminal error has no directory to show, so the hints stand in parentheses of their own.
  // They go with kPathNotFound: the last row has the same drive letter with kBadFileName and must
  // get none. The byte-order mark appears as the three glyphs of its bytes in code page 437, EF,
  // BB and BF, which is why the hint is needed to explain them.
  const TerminalCase kTerminal[] = {
      {Terminal(RunStep::kLogOpen, ErrorCode::kPathNotFound, "C:\\PCB\\CALLER1", false),
       "tierlog: error 76 (path not found) opening caller log \"C:\\PCB\\CALLER1\" (drive "
       "letters mean nothing on this system); nothing written; see TIERLOG.ERR\n"},
      {Terminal(RunStep::kLogOpen, ErrorCode::kPathNotFound,
                "\xEF\xBB\xBF"
                "LOGS\\CALLER1",
                false),
       "tierlog: error 76 (path not found) opening caller log \"\u2229\u2557\u2510LOGS\\CALLER1\" "
       "(the configuration begins with a UTF-8 byte-order mark, which became part of the name: "
       "save it without one); nothing written; see TIERLOG.ERR\n"},
      {Terminal(RunStep::kReportCreate, ErrorCode::kPathNotFound, "c:\\rpt\\R.TXT ", true),
       "tierlog: error 76 (path not found) creating report \"c:\\rpt\\R.TXT \" (drive letters "
       "mean nothing on this system; a blank at the end of a name is part of it); history "
       "updated, no report written; see TIERLOG.ERR\n"},
      // Not a name that leads nowhere.
      {Terminal(RunStep::kLogOpen, ErrorCode::kBadFileName, "C:\\PCB\\CALLER1", false),
       "tierlog: error 64 (bad file name) opening caller log \"C:\\PCB\\CALLER1\"; nothing "
       "written; see TIERLOG.ERR\n"},
  };
  for (const TerminalCase& c : kTerminal) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(EndLine(c.facts), c.expected);
  }

  // The configuration named on the command line: it cannot begin with the
  // configuration's mark.
  EndFacts config;
  config.end = RunEnd::kConfigNotFound;
  config.file = "C:\\PCB\\TIERLOG.CFG";
  // On a system without drives "C:" is just a directory name below /home/sysop. Quoting the full
  // directory shows the sysop where the search went, and the hint says why.
  config.directory = "/home/sysop/C:/PCB";
  EXPECT_EQ(EndLine(config),
            "tierlog: error 53 (file not found) opening configuration file "
            "\"C:\\PCB\\TIERLOG.CFG\" (looked for in \"/home/sysop/C:/PCB\"; drive letters mean "
            "nothing on this system); nothing written; see TIERLOG.ERR\n");
}

// Checks the order and the ending of the lines. Notices keep the order of the span, whatever their
// kinds, and each line states by itself what was written, so it can be read alone. The second half
// changes the end on the same facts to show that this ending follows the run's end, while the body
// of the notice stays as it is.
TEST(RunEnd, EachNoticeIsALineOfItsOwnAfterTheEndsLine) {
  HistoryDamage cut;
  // A history shorter than its record gets a text of its own with both sizes, 1000 bytes against
  // 2090. The other kinds of damage are listed as phrases instead.
  cut.short_length = 1000;
  HistoryDamage scrambled;
  // The flags do not exclude each other: the five set here must all appear in one pair of
  // parentheses, separated by commas, and still make a single notice line.
  scrambled.negative_count = true;
  scrambled.last_text_undated = true;
  scrambled.first_text_undated = true;
  scrambled.stamp_unlike_text = true;
  scrambled.first_after_last = true;
  // CALLER3 is the one missing log, so the kLogsNotFound line is in the singular. CALLER2 and
  // CALLER4 of the notices below are not in this list, which shows that kLogWithoutCalls takes its
  // name from the notice itself.
  const LogOutcome logs[] = {Found("CALLER1"), Missing("CALLER3", "/srv/bbs")};
  // Counts of 255 and 1 are both present for the grammar: "255 calls" with "those calls", but "1
  // call" with "that call".
  const Notice notices[] = {
      {.kind = NoticeKind::kHistoryDamaged, .damage = cut},
      {.kind = NoticeKind::kHistoryDamaged, .damage = scrambled},
      {.kind = NoticeKind::kLogsNotFound},
      {.kind = NoticeKind::kLogWithoutCalls, .file = "CALLER2"},
      {.kind = NoticeKind::kLogWithoutCalls, .file = "CALLER4", .line_feeds_only = true},
      {.kind = NoticeKind::kLogsBeforeHistory,
       .stamp = StampText("03-15-94 (11:42)"),
       .history_stamp = StampText("03-30-94 (21:58)")},
      {.kind = NoticeKind::kCallsWithoutMinutes, .count = 255},
      {.kind = NoticeKind::kCallsWithoutMinutes, .count = 1},
  };
  EndFacts facts;
  facts.logs = logs;
  facts.history_name = "SECURITY.HST";
  facts.minutes_marker = "      Minutes Usd:";
  facts.notices = notices;
  // The ending shared by all lines but one. The line about logs not found adds "see TIERLOG.ERR"
  // and is therefore written out in full.
  const std::string kWritten = "; history updated, report written\n";
  // The marker in the last two lines is cut by a break between literals, yet must come out with
  // six blanks: three and three in the first, five and one in the second. Keep that sum when the
  // text is wrapped anew.
  const std::string lines[] = {
      "tierlog: history file \"SECURITY.HST\" holds what no run writes (it is 1000 bytes, short "
      "of its record of 2090): its counts, and this report's, cannot be trusted: restore it "
      "from its copy, or begin it anew from the logs, before the next run (guide section 7, "
      "\"A damaged history\")" +
          kWritten,
      "tierlog: history file \"SECURITY.HST\" holds what no run writes (a count of calls below "
      "0, its last date is no date, its first date is no date, its last stamp is not that of "
      "its last date, its first date is after its last): its counts, and this report's, cannot "
      "be trusted: restore it from its copy, or begin it anew from the logs, before the next "
      "run (guide section 7, \"A damaged history\")" +
          kWritten,
      "tierlog: caller log \"CALLER3\" not found (looked for in \"/srv/bbs\"): its calls are not "
      "in this report, and once the history \"SECURITY.HST\" has moved past them they will not "
      "be counted later: restore the history from its copy before the next run; history "
      "updated, report written; see TIERLOG.ERR\n",
      "tierlog: caller log \"CALLER2\" holds no dated line: its calls are not in this report, "
      "and once the history \"SECURITY.HST\" has moved past them they will not be counted "
      "later: restore the history from its copy before the next run" +
          kWritten,
      "tierlog: caller log \"CALLER4\" reads as one line, and its line ends look converted (line "
      "feeds without carriage returns, where caller logs have CR LF): its calls are not in this "
      "report, and once the history \"SECURITY.HST\" has moved past them they will not be "
      "counted later: restore the history from its copy before the next run" +
          kWritten,
      "tierlog: no call of these caller logs was new: they end at 03-15-94 (11:42), before the "
      "calls of the history \"SECURITY.HST\", which end at 03-30-94 (21:58); the history keeps "
      "its date and counts, and the report shows them: if these are not the board's current "
      "logs, point the configuration at those" +
          kWritten,
      "tierlog: this run counted 255 calls and not one minutes line (a line beginning with \"   "
      "   Minutes Usd:\"): the minutes of those calls are not in this report, and once the "
      "history \"SECURITY.HST\" holds the calls it will not take their minutes later: mend the "
      "marker (the % item of the configuration), restore the history from its copy and run "
      "again (guide section 7, \"A wrong minutes marker\")" +
          kWritten,
      "tierlog: this run counted 1 call and not one minutes line (a line beginning with \"     "
      " Minutes Usd:\"): the minutes of that call are not in this report, and once the history "
      "\"SECURITY.HST\" holds the calls it will not take their minutes later: mend the marker "
      "(the % item of the configuration), restore the history from its copy and run again "
      "(guide section 7, \"A wrong minutes marker\")" +
          kWritten,
  };
  // Joined and compared as one text, so that a wrong order, a lost line feed or an additional line
  // fails as surely as a wrong word.
  std::string all;
  for (const std::string& line : lines) all += line;
  EXPECT_EQ(EndLine(facts), all);

  // After an end of its own, its line comes first, and each notice's line
  // says what that end wrote; a dry run writes nothing and sends no one to
  // TIERLOG.ERR.
  const Notice one[] = {{.kind = NoticeKind::kLogsNotFound}};
  facts.notices = one;
  // The facts above are reused, and only what makes a terminal error is changed. The history name
  // stays, so a failure at kReportCreate comes after the history was written.
  facts.end = RunEnd::kTerminalError;
  facts.step = RunStep::kReportCreate;
  facts.error = ErrorCode::kPathNotFound;
  facts.file = "NODIR\\R.TXT";
  // Kept without its ending, since the three checks below differ in just that part.
  const std::string not_found =
      "tierlog: caller log \"CALLER3\" not found (looked for in \"/srv/bbs\"): its calls are not "
      "in this report, and once the history \"SECURITY.HST\" has moved past them they will not "
      "be counted later: restore the history from its copy before the next run";
  EXPECT_EQ(EndLine(facts),
            "tierlog: error 76 (path not found) creating report \"NODIR\\R.TXT\"; history "
            "updated, no report written; see TIERLOG.ERR\n" +
                not_found + "; history updated, no report written; see TIERLOG.ERR\n");
  // A dry run overrides what the step would say: at kReportCreate the history would otherwise
  // count as updated. The reference to TIERLOG.ERR goes as well, because nothing was written there
  // either.
  facts.dry_run = true;
  EXPECT_EQ(EndLine(facts),
            "tierlog: error 76 (path not found) creating report \"NODIR\\R.TXT\"; nothing "
            "written (a dry run)\n" +
                not_found + "; nothing written (a dry run)\n");
  // The error and the file of the previous end are still set, but must not show: this line has no
  // error number. Nor does it tell anyone to restore the history, which a dry run has left alone.
  facts.end = RunEnd::kNoMinutes;
  EXPECT_EQ(EndLine(facts),
            "tierlog: no minutes found (looked for lines beginning with \"      Minutes Usd:\"); "
            "nothing written (a dry run)\n" +
                not_found + "; nothing written (a dry run)\n");
}

// Error 75 while writing the history gets an explanation that the plain form lacks. It depends on
// both the error and the step: in the table further up, the same error at kHistoryRead and a full
// disk at kHistoryWrite have none.
TEST(RunEnd, ReadOnlyHistoryIsToldWhatToChange) {
  EndFacts facts = Terminal(RunStep::kHistoryWrite, ErrorCode::kPathFileAccessError, "H.DAT", true);
  EXPECT_EQ(EndLine(facts),
            "tierlog: error 75 (path/file access error) writing history file \"H.DAT\": the "
            "history must be a file, and it and its directory writable by the user that runs "
            "tierlog (a read-only history is refused before anything is written); nothing "
            "written; see TIERLOG.ERR\n");
}

// With a clash in the facts, an error 55 names the file that the checked name leads to. Names may
// differ in spelling and still lead to the same file, as "caller1" and "CALLER1" do, so the line
// must quote both. The kind of the clashed file chooses the words before its name, and the lock
// file also gets words after it.
TEST(RunEnd, ClashNamesBothFiles) {
  struct Case {
    RunStep step;
    std::string_view file;
    OutputClash clash;
    std::string_view expected;
  };
  // In each row `file` repeats the last member of the clash, the name being checked, while the
  // member before it is the name of the file it collides with. In the row with "SECURITY.RPT" and
  // "security.rpt", swapping the two would show in the expected text.
  const Case cases[] = {
      {RunStep::kReportCheck,
       "caller1",
       {ClashingOutput::kReport, ClashedFile::kCallerLog, "CALLER1", "caller1"},
       "checking report name \"caller1\": it leads to the same file as caller log \"CALLER1\""},
      {RunStep::kReportCheck,
       "TIERLOG.CFG",
       {ClashingOutput::kReport, ClashedFile::kConfiguration, "TIERLOG.CFG", "TIERLOG.CFG"},
       "checking report name \"TIERLOG.CFG\": it leads to the same file as the configuration "
       "file \"TIERLOG.CFG\""},
      {RunStep::kHistoryCheck,
       ".\\TIERLOG.ERR",
       {ClashingOutput::kHistory, ClashedFile::kErrorLog, "TIERLOG.ERR", ".\\TIERLOG.ERR"},
       "checking history name \".\\TIERLOG.ERR\": it leads to the same file as the error log "
       "\"TIERLOG.ERR\""},
      {RunStep::kHistoryCheck,
       "SECURITY.RPT",
       {ClashingOutput::kHistory, ClashedFile::kReport, "security.rpt", "SECURITY.RPT"},
       "checking history name \"SECURITY.RPT\": it leads to the same file as the report "
       "\"security.rpt\""},
      {RunStep::kErrorLogCheck,
       "TIERLOG.ERR",
       {ClashingOutput::kErrorLog, ClashedFile::kCallerLog, "CALLER2", "TIERLOG.ERR"},
       "checking error log name \"TIERLOG.ERR\": it leads to the same file as caller log "
       "\"CALLER2\""},
      {RunStep::kLogCheck,
       "HIST\\TIERLOG.LCK",
       {ClashingOutput::kCallerLog, ClashedFile::kLockFile, "HIST/TIERLOG.LCK",
        "HIST\\TIERLOG.LCK"},
       "checking caller log name \"HIST\\TIERLOG.LCK\": it leads to the same file as the lock "
       "file "
       "\"HIST/TIERLOG.LCK\" of the runs that replace files there"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EndFacts facts = Terminal(c.step, ErrorCode::kFileAlreadyOpen, c.file, true);
    // Points into the table, which lives until the test ends. Terminal leaves the pointer null,
    // and the line then has no second file to name.
    facts.clash = &c.clash;
    EXPECT_EQ(EndLine(facts), "tierlog: error 55 (file already open) " + std::string(c.expected) +
                                  "; nothing written; see TIERLOG.ERR\n");
  }
}

// A refused link is error 75 as well, so the line has to tell it apart by saying whose link it is
// and why it is not followed. An empty owner name leaves out the parentheses after the user
// number, as for user 4321.
TEST(RunEnd, RefusedLinkNamesTheLinkItsOwnerAndWhy) {
  const RefusedLink link{"/srv/drop/HIST.DAT", "/srv/drop", 1000, "mallory"};
  const RefusedLink nameless{"HIST.DAT", ".", 4321, ""};
  // Shared with the first row only, as it names that link's directory. The second link lies in
  // ".", so its text is written out.
  const std::string why =
      ", neither this user nor the owner of \"/srv/drop\", a sticky directory that every user "
      "may write: such a link may have been put there by anyone, and is not followed; remove it";
  struct Case {
    RunStep step;
    std::string_view file;
    const RefusedLink* link;
    std::string expected;
  };
  // In the second row the checked name, TIERLOG.ERR, and the link, HIST.DAT, differ on purpose of
  // the comparison: the line must take the one from the facts and the other from the RefusedLink.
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

// An unusable lock file changes the sentence of kOutputLock from waiting for another run to
// "locking", for no other run is involved and waiting would not help. The reason is chosen by
// `why`; the rest of the line, with the advice to remove the file, is the same for all four.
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
    // Replaces the H.DAT that Terminal put in, so that the history name agrees with the file being
    // locked.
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

// The line number follows the configuration's name just as it follows a caller log's. The second
// half adds the flag for converted line ends, whose sentence goes between the error and the note
// on what was written.
TEST(RunEnd, ConfigurationLinesAndConvertedLineEnds) {
  EndFacts at_line =
      Terminal(RunStep::kConfigRead, ErrorCode::kIllegalFunctionCall, "TIERLOG.CFG", false);
  at_line.line = 12;
  EXPECT_EQ(EndLine(at_line),
            "tierlog: error 5 (illegal function call) reading configuration file \"TIERLOG.CFG\", "
            "line 12; nothing written; see TIERLOG.ERR\n");

  EndFacts converted =
      Terminal(RunStep::kConfigRead, ErrorCode::kInputPastEndOfFile, "MY.CFG", false);
  converted.line = 1;
  // The hint takes the configuration's name from here and not from `file`, which belongs to the
  // step and may be another file when a different end is reported.
  converted.config_name = "MY.CFG";
  converted.config_line_feeds = true;
  EXPECT_EQ(
      EndLine(converted),
      "tierlog: error 62 (input past end of file) reading configuration file \"MY.CFG\", line "
      "1; the first line of \"MY.CFG\" runs past a line feed: its line ends look converted "
      "(the configuration needs CR LF); nothing written; see TIERLOG.ERR\n");
}

TEST(RunEnd, BytesOfNamesAreShownAsGlyphs) {
  // ESC [ 2 J would clear the terminal; BEL, CR, LF and DEL would act on it.
  EndFacts facts =
      Terminal(RunStep::kLogOpen, ErrorCode::kPathNotFound, "A\x1b[2J\a\r\n\x7f\x9b\xff", false);
  // Each byte becomes one glyph: ESC a left arrow, BEL a bullet, CR a note, LF an inverse circle,
  // DEL a house. Bytes from 80 up go through the same table, so 9B is a cent sign and FF a
  // no-break space.
  EXPECT_EQ(
      EndLine(facts),
      "tierlog: error 76 (path not found) opening caller log "
      "\"A\u2190[2J\u2022\u266a\u25d9\u2302\u00a2\u00a0\"; nothing written; see TIERLOG.ERR\n");
  // The length is given because a view made from the bare literal would stop at the zero byte.
  // That byte is shown as a blank and the tab as a circle, and the line feed at the end is the one
  // StderrLine adds.
  EXPECT_EQ(StderrLine(std::string_view("x\0y\t", 4)), "x y\u25cb\n");

  // A directory the system names is shown as its text where that is
  // printable UTF-8, and byte by byte otherwise.
  EndFacts not_found;
  not_found.end = RunEnd::kConfigNotFound;
  // Byte 82 is an e with acute accent in code page 437. The first directory below has the same
  // letter as the UTF-8 bytes C3 A9, so one line checks both readings: names from the run go byte
  // by byte, directories as text.
  not_found.file = "CFG\x82";
  // Only the first directory is shown as text. The second holds ESC. The third is valid UTF-8, but
  // C2 9B encodes a control code, so its two bytes become two glyphs. In the fourth, E9 is not
  // followed by the continuation bytes it calls for, so it is not UTF-8. The type is spelled out
  // on the first pair because the list's element type cannot be deduced from bare braces.
  for (auto [directory, shown] :
       {std::pair<std::string_view, std::string_view>{"/home/jos\xc3\xa9", "/home/jos\u00e9"},
        {"/tmp/\x1b[2J", "/tmp/\u2190[2J"},
        {"/tmp/\xc2\x9b", "/tmp/\u252c\u00a2"},
        {"/tmp/\xe9t\xe9", "/tmp/\u0398t\u0398"}}) {
    not_found.directory = directory;
    EXPECT_EQ(EndLine(not_found),
              "tierlog: error 53 (file not found) opening configuration file "
              "\"CFG\u00e9\" (looked for in \"" +
                  std::string(shown) + "\"); nothing written; see TIERLOG.ERR\n");
  }
}

TEST(RunEnd, WhatTheHistorysStampCannotCountIsALineNamingTheFileAndStamps) {
  // Each notice with a history and, where its line says other things
  // without one, without: the file, the line, the stamps, what it means and
  // what to do.
  struct Case {
    std::string_view what;
    Notice notice;
    std::string with_history;
    std::string without;  // empty: as with one
  };
  // Two rows of kLogReadOnce differ in wording: equal names mean a repeated entry, different names
  // a second name for one file. In the row "a year 00 after 99" the later line is really 15
  // minutes after the one above it, 23:50 to 00:05, but 00 sorts before 99; across_century
  // therefore replaces the advice about clocks with that of beginning a new history or report.
  const Case kCases[] = {
      {"a name again",
       {.kind = NoticeKind::kLogReadOnce, .file = "CALLER1", .same_file = "CALLER1"},
       "tierlog: caller log \"CALLER1\" is named more than once in the list (only the first "
       "character after each comma counts), read once; if the list meant another log there, "
       "that log's calls are not in this report, and once the history \"SECURITY.HST\" has "
       "moved past them they will not be counted later: mend the list and restore the history "
       "from its copy before the next run",
       "tierlog: caller log \"CALLER1\" is named more than once in the list (only the first "
       "character after each comma counts), read once; if the list meant another log there, "
       "that log's calls are not in this report: mend the list"},
      {"a second name of a file",
       {.kind = NoticeKind::kLogReadOnce, .file = "CALLER4", .same_file = "CALLER1"},
       "tierlog: caller log \"CALLER4\" is \"CALLER1\", read once; if the list meant another "
       "log there, that log's calls are not in this report, and once the history "
       "\"SECURITY.HST\" has moved past them they will not be counted later: mend the list and "
       "restore the history from its copy before the next run",
       "tierlog: caller log \"CALLER4\" is \"CALLER1\", read once; if the list meant another "
       "log there, that log's calls are not in this report: mend the list"},
      {"text after the Ctrl-Z",
       {.kind = NoticeKind::kTextAfterEndMark, .file = "CALLER2", .count = 4523},
       "tierlog: caller log \"CALLER2\" has 4523 bytes after its end-of-file mark (a Ctrl-Z), "
       "not read: their calls are not in this report, and once the history \"SECURITY.HST\" has "
       "moved past them they will not be counted later: take the Ctrl-Z out of the log (guide "
       "section 11) and restore the history from its copy before the next run",
       "tierlog: caller log \"CALLER2\" has 4523 bytes after its end-of-file mark (a Ctrl-Z), "
       "not read: their calls are not in this report: take the Ctrl-Z out of the log (guide "
       "section 11)"},
      {"a line ahead of the clock",
       {.kind = NoticeKind::kStampAfterClock,
        .file = "CALLER3",
        .line = 1234,
        .stamp = StampText("03-12-94 (07:40)"),
        .clock = StampText("03-11-94 (04:15)")},
       "tierlog: caller log \"CALLER3\", line 1234, is stamped 03-12-94 (07:40), more than an "
       "hour after this run's clock, 03-11-94 (04:15): the node's clock is ahead, or the line's "
       "date is wrong, and the history \"SECURITY.HST\" now holds a stamp that late: until the "
       "clock passes it, calls stamped before it will be passed over as held: set the clock "
       "right, restore the history from its copy and run again (guide section 7, \"Clocks and "
       "logs\")",
       "tierlog: caller log \"CALLER3\", line 1234, is stamped 03-12-94 (07:40), more than an "
       "hour after this run's clock, 03-11-94 (04:15): the node's clock is ahead, or the line's "
       "date is wrong, and the report's period ends no earlier: set the clock right (guide "
       "section 7, \"Clocks and logs\")"},
      {"the history ahead of the clock",
       {.kind = NoticeKind::kHistoryAfterClock,
        .history_stamp = StampText("03-12-94 (07:40)"),
        .clock = StampText("03-11-94 (04:15)")},
       "tierlog: history file \"SECURITY.HST\" ends at 03-12-94 (07:40), more than an hour "
       "after this run's clock, 03-11-94 (04:15): a run read a line stamped ahead of its clock "
       "(a node's clock ahead, a mistyped year), and calls stamped before that are passed over "
       "as held, so the report stays as it is until the clock passes it: restore the history "
       "from a copy from before that run, set the clock right and run again (guide section 7, "
       "\"Clocks and logs\")",
       ""},
      {"a line before the newest above it",
       {.kind = NoticeKind::kStampBeforeNewest,
        .file = "CALLER3",
        .line = 2345,
        .stamp = StampText("01-01-80 (00:05)"),
        .newest = StampText("03-19-94 (23:50)")},
       "tierlog: caller log \"CALLER3\", line 2345, is stamped 01-01-80 (00:05), more than an "
       "hour before 03-19-94 (23:50) above it in the same log: the node's clock was set back or "
       "reset, or a date is mistyped, and calls stamped at or before the latest the history "
       "\"SECURITY.HST\" holds are passed over as held: set the clock right or mend the date, "
       "restore the history from its copy and run again (guide section 7, \"Clocks and logs\")",
       "tierlog: caller log \"CALLER3\", line 2345, is stamped 01-01-80 (00:05), more than an "
       "hour before 03-19-94 (23:50) above it in the same log: the node's clock was set back or "
       "reset, or a date is mistyped: set the clock right or mend the date (guide section 7, "
       "\"Clocks and logs\")"},
      {"a year 00 after 99",
       {.kind = NoticeKind::kStampBeforeNewest,
        .file = "CALLER3",
        .line = 2345,
        .stamp = StampText("01-01-00 (00:05)"),
        .newest = StampText("12-31-99 (23:50)"),
        .across_century = true},
       "tierlog: caller log \"CALLER3\", line 2345, is stamped 01-01-00 (00:05), more than an "
       "hour before 12-31-99 (23:50) above it in the same log, by their two-digit years: dates "
       "put a call of 2000 before one of 1999, so one history or report cannot go on across the "
       "turn of a century: begin a new one (guide section 7, \"Clocks and logs\")",
       "tierlog: caller log \"CALLER3\", line 2345, is stamped 01-01-00 (00:05), more than an "
       "hour before 12-31-99 (23:50) above it in the same log, by their two-digit years: dates "
       "put a call of 2000 before one of 1999, so one history or report cannot go on across the "
       "turn of a century: begin a new one (guide section 7, \"Clocks and logs\")"},
      {"a log that added nothing",
       {.kind = NoticeKind::kLogAddsNothing,
        .file = "CALLER3",
        .stamp = StampText("03-09-94 (19:19)"),
        .history_stamp = StampText("03-14-94 (04:00)")},
       "tierlog: caller log \"CALLER3\" added no call: its calls, up to 03-09-94 (19:19), are "
       "all stamped before 03-14-94 (04:00), the latest the history \"SECURITY.HST\" holds, "
       "while other logs of the run counted new calls; if the node had a call since the last "
       "run, its clock is behind, the log is new to this history (its older calls were never "
       "counted), or another configuration shares the history (give each its own): set the "
       "clock right or mend the list, restore the history from its copy and run again (guide "
       "section 7, \"Clocks and logs\")",
       ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const Notice notices[] = {c.notice};
    EndFacts facts;
    facts.notices = notices;
    facts.history_name = "SECURITY.HST";
    // The notice is the whole output, as a written report has no line of its own. None of these
    // kinds refers to TIERLOG.ERR.
    EXPECT_EQ(EndLine(facts), c.with_history + "; history updated, report written\n");
    // The two rows without a second text are about the history's own stamp, so they are compared
    // with a history only.
    if (c.without.empty()) continue;
    // Clearing the name on the same facts must change the body of the line where it speaks of the
    // history, and its ending from "history updated, report written" to "report written".
    facts.history_name = "";
    EXPECT_EQ(EndLine(facts), c.without + "; report written\n");
  }
}

}  // namespace
}  // namespace tierlog
