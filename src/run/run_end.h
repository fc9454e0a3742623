// How a run ends: the exit status of each end, and the one line on stderr that
// says why a run ended as it did and what the sysop can do about it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "analysis/history_file.h"
#include "common/error.h"
#include "common/file_system.h"
#include "common/fixed_text.h"
#include "run/output_guard.h"

namespace tierlog {

// The ends of a run.
enum class RunEnd {
  kReportWritten,     // the report was written, warnings and notices included
  kNothingProcessed,  // no caller log held a dated line: the abort row
  kNoMinutes,         // calls but no minutes: the no-minutes ending
  kConfigNotFound,    // the configuration file does not exist
  kTerminalError,     // any other failure
};

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitNoData = 1;
inline constexpr int kExitFailure = 2;
// The report was written, but the run found what the sysop must act on
// before the next run: its notices, a line each on stderr.
inline constexpr int kExitNeedsAction = 3;

// The steps of a run in their order, so that the stderr line can say what the
// run was doing when it failed and what it had already written.
enum class RunStep {
  kConfigOpen,
  kConfigRead,
  kReportCheck,    // the report name leads to a file the run reads or keeps, or through a link
                   // a write does not follow
  kHistoryCheck,   // the history name does
  kLedgerCheck,    // the history's ledger's name does
  kErrorLogCheck,  // the error log's does
  kLogCheck,       // a caller log's name leads to the lock file
  kOutputLock,     // waiting for another run that replaces the history or the report
  kHistoryRead,
  kLogOpen,
  kLogRead,
  kLedgerWrite,  // the run's block appended to the ledger, before the history
  kHistoryWrite,
  kTotals,
  kConfigCheck,
  kReportCreate,
  kReportWrite,
};

// What became of one caller log of the list.
struct LogOutcome {
  std::string name;
  bool found = false;
  std::string directory;         // not found: where it was looked for
  bool line_feeds_only = false;  // found: it holds LF bytes but not one CR
  bool held_text = false;        // found: its text (up to a Ctrl-Z) is not empty
  bool dated = false;            // found: it held a dated line
  // dated: the largest stamp of its dated lines, and that line's stamp text.
  double newest = 0;
  StampText newest_text;
  // dated: the stamp of its first dated line, and that line's stamp text.
  double first = 0;
  StampText first_text;
};

// What a run found that the sysop must act on, each cause a notice of its
// own and one line on stderr. A run collects them as it goes; a written
// report with any of them ends with kExitNeedsAction. A new cause is a kind
// here, the spot in the driver that finds it, and its line in run_end.cc.
//
// The history keeps one stamp for all logs: a call stamped at or before it
// counts as held. The kinds from kLogReadOnce on are where that rule is about
// to lose or double calls: a file read twice, text the log's end-of-file mark
// hides, a node's clock ahead of the run's or set back, a log whose calls are
// all older than the history's, a log the history had not read whose older
// calls it passed over.
enum class NoticeKind {
  kLogsNotFound,         // caller logs of the list not found (EndFacts::logs)
  kLogWithoutCalls,      // `file` held text but no dated line, or read as one line
  kCallsWithoutMinutes,  // `count` calls counted this run, and not one minutes line
  kLogsBeforeHistory,    // the logs end at `stamp`, before the history's `history_stamp`
  kHistoryDamaged,       // the history holds what no run writes: `damage`
  kLogReadOnce,          // `file` leads to the file of `same_file`, read at its place only
  kTextAfterEndMark,     // `file` holds `count` bytes after its first Ctrl-Z, not only padding
  kStampAfterClock,      // `file`, line `line`, is stamped `stamp`, over an hour after `clock`
  kHistoryAfterClock,    // the history's `history_stamp` is over an hour after `clock`
  kStampBeforeNewest,    // `file`, line `line`, is stamped `stamp`, over an hour before `newest`
  kLogAddsNothing,       // `file`'s calls, up to `stamp`, all before `history_stamp`
  kLedgerDamaged,        // the ledger `file` holds at line `count` what no run writes: `fault`
  // `file` is not among the logs the history's ledger lists as read, and its
  // calls from its first dated line's `stamp` up to `history_stamp` were
  // passed over; where `adds_nothing`, all of them were, up to `newest`, the
  // log's newest (the line of kLogAddsNothing said with it).
  kLogNewToHistory,
};

struct Notice {
  NoticeKind kind = NoticeKind::kLogsNotFound;
  std::string file{};            // the caller log, for the kinds that name one
  std::string same_file{};       // kLogReadOnce: the earlier name, which is read
  bool line_feeds_only = false;  // kLogWithoutCalls: its line ends look converted
  int64_t count = 0;             // kCallsWithoutMinutes; kTextAfterEndMark: bytes not read
  int64_t line = 0;              // kStampAfterClock, kStampBeforeNewest: 1-based
  // kLogsBeforeHistory: where the logs end; kStampAfterClock and
  // kStampBeforeNewest: the line's; kLogAddsNothing: the log's newest.
  StampText stamp{};
  StampText history_stamp{};  // kLogsBeforeHistory, kHistoryAfterClock, kLogAddsNothing
  StampText newest{};  // kStampBeforeNewest: the newest read above the line; kLogNewToHistory
  bool adds_nothing = false;  // kLogNewToHistory: the log added no call either
  // kStampBeforeNewest: the line is before `newest` only by the two-digit
  // years (a call of 2000 after one of 1999).
  bool across_century = false;
  StampText clock{};       // kStampAfterClock, kHistoryAfterClock: the run's local time
  HistoryDamage damage{};  // kHistoryDamaged
  std::string fault{};     // kLedgerDamaged
};

// What the stderr line of an end is made from.
struct EndFacts {
  RunEnd end = RunEnd::kReportWritten;
  RunStep step = RunStep::kConfigOpen;         // where a terminal error struck
  ErrorCode error = ErrorCode::kFileNotFound;  // kTerminalError only
  std::string_view file;                       // the file `step` works on
  // kConfigRead and kLogRead: 1-based line of the error; 0 unknown.
  int64_t line = 0;
  std::string_view history_name;       // empty: no history configured
  bool logged = true;                  // the end's own line reached TIERLOG.ERR
  std::string_view minutes_marker;     // kNoMinutes, kCallsWithoutMinutes
  std::string_view directory;          // kConfigNotFound: where it was looked for
  std::span<const LogOutcome> logs;    // each log of the list once, in list order
  const OutputClash* clash = nullptr;  // the checks: the file a name leads to
  // The checks: the link a write does not follow.
  const RefusedLink* refused_link = nullptr;
  // kOutputLock: the lock file that cannot be used.
  std::optional<UnusableLockFile> unusable_lock;
  std::string_view config_name;  // for the hint below
  // The configuration's first line runs past an LF: the file's line ends
  // look converted, whatever the end.
  bool config_line_feeds = false;
  std::span<const Notice> notices;  // in the order the run found them
  bool dry_run = false;             // nothing was written, TIERLOG.ERR included
  bool names_have_drives = false;   // kNamesHaveDrives of the system
};

// kExitSuccess for a report written without notices, kExitNeedsAction for
// one written with them, kExitNoData for the two ends for lack of data,
// kExitFailure for a missing configuration or a terminal error. The notices
// do not change the status of an end without a report: that end is what
// the sysop sees first.
int ExitStatus(const EndFacts& facts);

// The lines on stderr at the end of a run. First, for an end other than
// kReportWritten, its line: what ended the run, with the error number and
// its text, the step and its file, what it means and what to do where there
// is something to do, and what was written, such as
//   tierlog: error 76 (path not found) creating report "NODIR\R.TXT"; history
//   updated, no report written; see TIERLOG.ERR
// (one line). Then, whatever the end, one line per notice: its cause, what
// it means and what to do, and what was written. A report written without
// notices gives no line at all. Every name is shown in double quotes, so
// that a blank at its end shows; names the run was given are shown as
// StderrLine shows them, and a directory that the system names as its text
// where that is UTF-8 without control codes. A dry run's lines say that
// nothing was written, and send no one to TIERLOG.ERR.
std::string EndLine(const EndFacts& facts);

// `text` with every byte shown through its code page 437 glyph (as the status
// screen shows it, so that no byte of a name reaches the terminal as a control
// code), followed by "\n".
std::string StderrLine(std::string_view text);

}  // namespace tierlog
