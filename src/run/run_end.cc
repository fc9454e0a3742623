// The exit status and the stderr line of each end of a run.
#include "run/run_end.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "analysis/ledger.h"
#include "common/program_texts.h"
#include "console/cp437.h"

namespace tierlog {
namespace {

// Whether `text` is UTF-8 holding no control code (C0, DEL or C1), so that
// a terminal shows it as the characters it names.
bool IsPrintableUtf8(std::string_view text) {
  // Each pass takes one whole sequence, so `i` stands on a lead byte at the top of the loop. An
  // empty text passes as printable.
  for (size_t i = 0; i < text.size();) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char lead = byte(0);
    // The lead byte alone gives the length. 0x80 to 0xBF are continuation bytes, 0xC0 and 0xC1
    // could only begin an overlong form, and 0xF5 upwards would pass 0x10FFFF; all of these get 0,
    // which the next check refuses.
    size_t length = lead < 0x80    ? 1
                    : lead >= 0xF5 ? 0
                    : lead >= 0xF0 ? 4
                    : lead >= 0xE0 ? 3
                    : lead >= 0xC2 ? 2
                                   : 0;
    // This must come before the loop over the continuation bytes, which would otherwise read past
    // the end: the two bytes E2 82 ask for a length of 3 and are refused here.
    if (length == 0 || i + length > text.size()) return false;
    // The mask strips the length bits: 0x1F for two bytes, 0x0F for three, 0x07 for four. A single
    // byte is taken whole, since 0x7F >> 1 would drop bit 6 and turn 'A' (0x41) into 0x01.
    char32_t code = static_cast<char32_t>(length == 1 ? lead : lead & (0x7F >> length));
    for (size_t k = 1; k < length; ++k) {
      if ((byte(k) & 0xC0) != 0x80) return false;
      // The shift binds before the or, so each byte adds six bits at the low end. E2 82 AC starts
      // as 0x02, becomes 0x82 and ends as 0x20AC, the euro sign.
      code = code << 6 | (byte(k) & 0x3F);
    }
    // Indexed by the length: the lowest code that needs that many bytes. Slot 0 is a filler, as a
    // length of 0 has already returned.
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    // A code under its least is an overlong form, such as E0 80 80, which gives 0 where three
    // bytes must give 0x800 or more. The upper bound is still needed because lead F4 can reach
    // 0x13FFFF, and ED A0 80 would give the surrogate 0xD800.
    if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) {
      return false;
    }
    // The test is on the decoded code and not on the bytes, because a C1 control arrives as two
    // bytes: C2 9B is 0x9B.
    if (code < 0x20 || (code >= 0x7F && code < 0xA0)) return false;
    i += length;
  }
  return true;
}

// The line as it is put together, in the form it is shown.
class Shown {
 public:
  // The run's own words and the names it was given: each byte as its glyph.
  Shown& operator<<(std::string_view bytes) {
    // Appends to what is there and returns the object, so that plain text can be chained after
    // Name, System and SystemName.
    AppendCp437AsUtf8(bytes, &text_);
    return *this;
  }
  // A name the system gives (a directory): as it stands when it is printable
  // UTF-8, else byte by byte as glyphs.
  Shown& System(std::string_view text) {
    // The choice is made once for the whole text: a single bad byte turns all of it to glyphs, so
    // the two readings are not mixed within one name.
    if (IsPrintableUtf8(text)) {
      text_ += text;
    } else {
      AppendCp437AsUtf8(text, &text_);
    }
    return *this;
  }
  // A name: in double quotes, so that a blank at its end shows.
  Shown& Name(std::string_view name) {
    // Returns before the opening quote, so an empty name reads as words and not as a bare pair of
    // quotes.
    if (name.empty()) return *this << "(empty name)";
    text_ += '"';
    *this << name;
    text_ += '"';
    return *this;
  }
  // The quoted form of System. Unlike Name it has no wording for an empty text, which shows as two
  // quotes with nothing between them.
  Shown& SystemName(std::string_view name) {
    text_ += '"';
    System(name);
    text_ += '"';
    return *this;
  }
  std::string Line() && {
    // The line feed goes straight into `text_`: through operator<< it would be turned into a glyph
    // like other bytes and would not end the line.
    text_ += '\n';
    // The text is moved out, which is why Line can be called only on an rvalue, as in
    // std::move(out).Line(). The object is not to be used for a further line afterwards.
    return std::move(text_);
  }

 private:
  std::string text_;
};

// "A", "A and B", "A, B and C", each quoted.
void AppendNames(const std::vector<std::string_view>& names, Shown* out) {
  for (size_t i = 0; i < names.size(); ++i) {
    // The separator goes before each name but the first, and " and " before the last. With three
    // names, i = 1 gives ", " and i = 2 gives " and "; with two, i = 1 is already the last.
    if (i > 0) *out << (i + 1 == names.size() ? " and " : ", ");
    out->Name(names[i]);
  }
}

// What may have kept one of `names` from its file, for the lines of files
// not found: the hints that hold for any of them. `from_log_list` tells
// that the names come from the configuration's first line, which a
// byte-order mark would begin.
std::vector<std::string_view> NameHints(std::span<const std::string_view> names, bool from_log_list,
                                        bool names_have_drives) {
  // The tests are lambdas without captures, so they convert to a plain function pointer. With no
  // names the answer is false, and no hint is given.
  const auto any = [&](bool (*test)(std::string_view)) {
    return std::any_of(names.begin(), names.end(), test);
  };
  std::vector<std::string_view> hints;
  // The size is checked before name[1] is read. A name such as "C:CALLER" matches, while a colon
  // later in the name or after a digit does not. Where names do have drives, the hint is left out
  // altogether.
  if (!names_have_drives && any([](std::string_view name) {
        return name.size() >= 2 && name[1] == ':' &&
               ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
      })) {
    hints.push_back("drive letters mean nothing on this system");
  }
  // Only the start of a name is looked at, and only for names from the log list; a name from
  // elsewhere would not have picked up the mark from the configuration's first line.
  if (from_log_list &&
      any([](std::string_view name) { return name.starts_with("\xEF\xBB\xBF"); })) {
    hints.push_back(
        "the configuration begins with a UTF-8 byte-order mark, which became part of the name: "
        "save it without one");
  }
  if (any([](std::string_view name) { return name.ends_with(' '); })) {
    hints.push_back("a blank at the end of a name is part of it");
  }
  // The hints are views of string literals, so they stay valid after this function returns and can
  // be passed on freely.
  return hints;
}

// Each hint after "; ".
void AppendHints(const std::vector<std::string_view>& hints, Shown* out) {
  // An empty list adds nothing, so callers need not check for it first.
  for (std::string_view hint : hints) *out << "; " << hint;
}

// The logs not found, grouped by the directory they were looked for in, in
// list order: "\"CALLER2\" and \"CALLER3\" not found (looked for in
// \"/srv/bbs\")".
void AppendNotFound(const EndFacts& facts, Shown* out) {
  // Two passes: this one gathers the different directories in the order they first appear, and the
  // next writes one group for each. The order of the list is thus kept both between groups and
  // within them.
  std::vector<std::string_view> directories;
  for (const LogOutcome& log : facts.logs) {
    if (log.found) continue;
    bool known = false;
    for (std::string_view directory : directories) known = known || directory == log.directory;
    if (!known) directories.push_back(log.directory);
  }
  // Each directory came from a log that was not found, so no group is empty. With A in /x, B in /y
  // and C in /x, the text is "A" and "C" not found (looked for in "/x"), then "B" not found
  // (looked for in "/y").
  for (size_t i = 0; i < directories.size(); ++i) {
    std::vector<std::string_view> names;
    for (const LogOutcome& log : facts.logs) {
      if (!log.found && log.directory == directories[i]) names.push_back(log.name);
    }
    if (i > 0) *out << ", ";
    AppendNames(names, out);
    *out << " not found (looked for in ";
    out->SystemName(directories[i]);
    // The hints are worked out for this group's names alone, so a hint stands only beside a
    // directory where one of the names calls for it.
    AppendHints(NameHints(names, true, facts.names_have_drives), out);
    *out << ")";
  }
}

// Shared by the end line and the notice; the notice also picks between singular and plural by it.
size_t CountNotFound(std::span<const LogOutcome> logs) {
  size_t count = 0;
  for (const LogOutcome& log : logs) count += log.found ? 0 : 1;
  return count;
}

// Worded to follow "its" or "their": AppendNothingProcessed and the notice of a log without calls
// both put the possessive in front, so a change here must still read well after either.
constexpr std::string_view kConvertedLineEnds =
    "line ends look converted (line feeds without carriage returns, where caller logs have CR "
    "LF)";

// Why no caller log was processed, log by log: those not found, and those
// that hold no dated line (with the hint when their line ends look
// converted).
void AppendNothingProcessed(const EndFacts& facts, Shown* out) {
  std::span<const LogOutcome> logs = facts.logs;
  // With no outcomes to go through, the line names both possible causes instead of one.
  if (logs.empty()) {
    *out << "no caller log processed (none found, or none held a dated line)";
    return;
  }
  *out << "no caller log processed: ";
  bool first = true;
  // Writes the separator before each part but the first. It has to be called just before a part
  // that surely has text, or a stray "; " would be left in the line.
  auto part = [&] {
    if (!first) *out << "; ";
    first = false;
  };
  if (CountNotFound(logs) > 0) {
    part();
    AppendNotFound(facts, out);
  }
  // Found logs are split in two groups, those with ordinary line ends first. No check for dated
  // lines is made here: the function serves only the end where no log was processed, so a found
  // log is taken to have held none.
  for (bool converted : {false, true}) {
    std::vector<std::string_view> names;
    for (const LogOutcome& log : logs) {
      if (log.found && log.line_feeds_only == converted) names.push_back(log.name);
    }
    if (names.empty()) continue;
    part();
    AppendNames(names, out);
    // One flag keeps the verb and the possessive in step: one log "holds" and has "its" line ends,
    // two "hold" and have "their" line ends.
    const bool one = names.size() == 1;
    *out << (one ? " holds" : " hold") << " no dated line";
    if (converted) *out << (one ? ", and its " : ", and their ") << kConvertedLineEnds;
  }
}

// What calls left out of this report mean for the history, after `whose`
// (": its", ": their"), and what to do: `mend` where there is more to do
// than to put the history back.
void AppendCallsLeftOut(std::string_view whose, std::string_view history_name, Shown* out,
                        std::string_view mend = "") {
  *out << whose << " calls are not in this report";
  // An empty history name means that the run keeps no history, so nothing is said of restoring one
  // and only `mend`, if given, follows. With both, "mend the list" reads ": mend the list and
  // restore the history from its copy before the next run".
  if (!history_name.empty()) {
    *out << ", and once the history ";
    out->Name(history_name) << " has moved past them they will not be counted later: " << mend
                            << (mend.empty() ? "" : " and ")
                            << "restore the history from its copy before the next run";
  } else if (!mend.empty()) {
    *out << ": " << mend;
  }
}

// The file an output would be written over.
void AppendClashedFile(const OutputClash& clash, Shown* out) {
  // The cases write only the kind of file and leave the name to the common call after the switch.
  // The lock file returns by itself, since its name is shown through System, as a path of the
  // system, and has words after it.
  switch (clash.with) {
    case ClashedFile::kConfiguration: *out << "the configuration file "; break;
    case ClashedFile::kErrorLog: *out << "the error log "; break;
    case ClashedFile::kCallerLog: *out << "caller log "; break;
    case ClashedFile::kReport: *out << "the report "; break;
    case ClashedFile::kHistory: *out << "the history "; break;
    case ClashedFile::kLockFile:
      *out << "the lock file \"";
      out->System(clash.with_name) << "\" of the runs that replace files there";
      return;
  }
  out->Name(clash.with_name);
}

// Why a write does not follow the link: whose it is, where, and what to do.
void AppendRefusedLink(const RefusedLink& link, Shown* out) {
  *out << "the symbolic link \"";
  out->System(link.link) << "\" belongs to user " << std::to_string(link.owner);
  // The number of the owner is shown in any case; the name follows in brackets only when there is
  // one.
  if (!link.owner_name.empty()) {
    *out << " (";
    out->System(link.owner_name) << ")";
  }
  *out << ", neither this user nor the owner of \"";
  out->System(link.directory)
      << "\", a sticky directory that every user may write: such a link may have been put there "
         "by anyone, and is not followed; remove it";
}

// Why the lock file cannot be used, and what to do.
void AppendUnusableLock(const UnusableLockFile& lock, Shown* out) {
  *out << "its lock file \"";
  out->System(lock.path) << "\" ";
  // Each reason is a clause that fits between the quoted path and the common ending, so a new one
  // must begin with a verb and carry no full stop.
  switch (lock.why) {
    case UnusableLockFile::kLink: *out << "is a symbolic link, which is never followed"; break;
    case UnusableLockFile::kNotAFile: *out << "is not a regular file"; break;
    case UnusableLockFile::kCannotOpen: *out << "cannot be opened by this user"; break;
    case UnusableLockFile::kCannotLock: *out << "cannot be locked on this file system"; break;
  }
  *out << ", so the run cannot keep other runs out; remove it";
}

// What the run was doing at `step`, with the file it concerned.
void AppendActivity(const EndFacts& facts, Shown* out) {
  // Both helpers read `facts`: the first quotes the file of the step, the second adds the line
  // number only when it is above 0.
  auto file = [&] { out->Name(facts.file); };
  auto at_line = [&] {
    if (facts.line > 0) *out << ", line " << std::to_string(facts.line);
  };
  // The words carry on from the error written before them, so they begin in lower case and without
  // a separator. Each case returns, which leaves the closing "running" for a step that has no
  // case.
  switch (facts.step) {
    case RunStep::kConfigOpen:
      *out << "opening configuration file ";
      file();
      return;
    case RunStep::kConfigRead:
      *out << "reading configuration file ";
      file();
      at_line();
      return;
    case RunStep::kReportCheck:
    case RunStep::kHistoryCheck:
    case RunStep::kLedgerCheck:
    case RunStep::kErrorLogCheck:
    case RunStep::kLogCheck:
      // The five checks differ only in their opening words, so the inner switch picks those and
      // the rest is shared. Its default is the caller log, the one step left of the five.
      switch (facts.step) {
        case RunStep::kReportCheck: *out << "checking report name "; break;
        case RunStep::kHistoryCheck: *out << "checking history name "; break;
        case RunStep::kLedgerCheck: *out << "checking ledger name "; break;
        case RunStep::kErrorLogCheck: *out << "checking error log name "; break;
        default: *out << "checking caller log name "; break;
      }
      file();
      // A refused link is reported ahead of a clash; with neither at hand the general words in
      // brackets stand in.
      if (facts.refused_link != nullptr) {
        *out << ": ";
        AppendRefusedLink(*facts.refused_link, out);
      } else if (facts.clash == nullptr) {
        *out << " (a file the run reads or keeps)";
      } else {
        *out << ": it leads to the same file as ";
        AppendClashedFile(*facts.clash, out);
      }
      return;
    case RunStep::kOutputLock:
      // A lock file that cannot be used is told apart from one that is held: here waiting would
      // not help, so the reason and the remedy are given. Without a history name the lock is
      // described by the report.
      if (facts.unusable_lock) {
        *out << "locking " << (facts.history_name.empty() ? "report " : "history file ");
        file();
        *out << ": ";
        AppendUnusableLock(*facts.unusable_lock, out);
        return;
      }
      *out << (facts.error == ErrorCode::kPermissionDenied
                   ? "waiting for it to finish with "
                   : "waiting for another run to finish with ")
           << (facts.history_name.empty() ? "report " : "history file ");
      file();
      return;
    case RunStep::kHistoryRead:
      *out << "reading history file ";
      file();
      return;
    case RunStep::kLogOpen:
      *out << "opening caller log ";
      file();
      return;
    case RunStep::kLogRead:
      *out << "reading caller log ";
      file();
      at_line();
      return;
    case RunStep::kLedgerWrite:
      *out << "adding this run's days to ledger ";
      file();
      return;
    case RunStep::kHistoryWrite:
      *out << "writing history file ";
      file();
      // Only this error gets the advice on file rights; other errors at this step end after the
      // file name.
      if (facts.error == ErrorCode::kPathFileAccessError) {
        *out << ": the history must be a file, and it and its directory writable by the user "
                "that runs tierlog (a read-only history is refused before anything is written)";
      }
      return;
    case RunStep::kTotals: *out << "adding up the totals"; return;
    case RunStep::kConfigCheck: *out << "checking the configuration"; return;
    case RunStep::kReportCreate:
      *out << "creating report ";
      file();
      return;
    case RunStep::kReportWrite:
      *out << "writing report ";
      file();
      return;
  }
  *out << "running";
}

// The error of a terminal end in its words; error 70 at the lock says what
// it means there.
void AppendError(const EndFacts& facts, Shown* out) {
  // This condition matches the one in AppendActivity, and the two texts read on: "error 70
  // (another run holds the lock) waiting for it to finish with report" and the name. Change them
  // together.
  if (facts.step == RunStep::kOutputLock && facts.error == ErrorCode::kPermissionDenied) {
    *out << "error " << std::to_string(static_cast<int>(facts.error))
         << " (another run holds the lock)";
    return;
  }
  *out << ErrorWords(facts.error);
}

// What the run leaves behind besides TIERLOG.ERR. The history is written
// before the totals, so every end after that step keeps it. The history and
// the report each take their name only once they are complete, so a failure
// while one is written leaves the old one.
std::string_view Written(const EndFacts& facts) {
  // Tested before anything else, because a dry run can reach the same ends and steps as a real one
  // and would otherwise be said to have updated the history.
  if (facts.dry_run) return "nothing written (a dry run)";
  const bool has_history = !facts.history_name.empty();
  if (facts.end == RunEnd::kReportWritten) {
    return has_history ? "history updated, report written" : "report written";
  }
  // The comparison relies on the order in which RunStep declares its values: a step that comes
  // after the history write must be declared after it. The write itself is excluded, as a failure
  // there keeps the old history.
  bool history_written =
      has_history && (facts.end == RunEnd::kNoMinutes ||
                      (facts.end == RunEnd::kTerminalError && facts.step > RunStep::kHistoryWrite));
  return history_written ? "history updated, no report written" : "nothing written";
}

// What is wrong with a history that no run wrote so: "it is 1000 bytes,
// short of its record of 2090, a negative count of calls".
void AppendDamage(const HistoryDamage& damage, Shown* out) {
  // The findings are gathered first so that commas fall only between them. A negative count
  // together with swapped dates gives "a count of calls below 0, its first date is after its
  // last".
  std::vector<std::string> parts;
  if (damage.short_length > 0) {
    parts.push_back("it is " + std::to_string(damage.short_length) +
                    " bytes, short of its record of " + std::to_string(kHistoryRecordSize));
  }
  if (damage.negative_count) parts.push_back("a count of calls below 0");
  if (damage.last_text_undated) parts.push_back("its last date is no date");
  if (damage.first_text_undated) parts.push_back("its first date is no date");
  if (damage.stamp_unlike_text) parts.push_back("its last stamp is not that of its last date");
  if (damage.first_after_last) parts.push_back("its first date is after its last");
  for (size_t i = 0; i < parts.size(); ++i) *out << (i > 0 ? ", " : "") << parts[i];
}

// The cause of a notice, what it means and what to do.
void AppendNotice(const Notice& notice, const EndFacts& facts, Shown* out) {
  // Each case writes its sentence without an ending, because EndLine adds what was written after
  // it. The meaning of some fields hangs on the kind, so read the case before filling or reusing
  // one: `stamp`, `newest` and `count` each serve more than one purpose.
  switch (notice.kind) {
    case NoticeKind::kLogsNotFound: {
      // This one notice speaks for all logs not found: their names and number come from `facts`,
      // not from the notice.
      const bool one = CountNotFound(facts.logs) == 1;
      *out << (one ? "caller log " : "caller logs ");
      AppendNotFound(facts, out);
      AppendCallsLeftOut(one ? ": its" : ": their", facts.history_name, out);
      return;
    }
    case NoticeKind::kLogWithoutCalls:
      *out << "caller log ";
      out->Name(notice.file);
      if (notice.line_feeds_only) {
        *out << " reads as one line, and its " << kConvertedLineEnds;
      } else {
        *out << " holds no dated line";
      }
      AppendCallsLeftOut(": its", facts.history_name, out);
      return;
    case NoticeKind::kCallsWithoutMinutes:
      *out << "this run counted " << std::to_string(notice.count)
           << (notice.count == 1 ? " call" : " calls")
           << " and not one minutes line (a line beginning with \"" << facts.minutes_marker
           << "\"): the minutes of " << (notice.count == 1 ? "that call" : "those calls")
           << " are not in this report";
      if (!facts.history_name.empty()) {
        *out << ", and once the history ";
        out->Name(facts.history_name) << " holds the calls it will not take their minutes later";
      }
      *out << ": mend the marker (the % item of the configuration), restore the history from its "
              "copy and run again (guide section 7, \"A wrong minutes marker\")";
      return;
    case NoticeKind::kLogsBeforeHistory:
      *out << "no call of these caller logs was new: they end at " << notice.stamp.view()
           << ", before the calls of the history ";
      out->Name(facts.history_name)
          << ", which end at " << notice.history_stamp.view()
          << "; the history keeps its date and counts, and the report shows them: if these are "
             "not the board's current logs, point the configuration at those";
      return;
    case NoticeKind::kLogReadOnce:
      *out << "caller log ";
      out->Name(notice.file);
      // Equal names mean that the list repeats a name; different ones mean that two names led to
      // the same file, and then both are shown.
      if (notice.file == notice.same_file) {
        *out << " is named more than once in the list (only the first character after each "
                "comma counts)";
      } else {
        *out << " is ";
        out->Name(notice.same_file);
      }
      *out << ", read once";
      // The phrase is made to run on into " calls are not in this report", so it ends in a
      // possessive as the shorter ones do.
      AppendCallsLeftOut("; if the list meant another log there, that log's", facts.history_name,
                         out, "mend the list");
      return;
    case NoticeKind::kTextAfterEndMark:
      *out << "caller log ";
      out->Name(notice.file) << " has " << std::to_string(notice.count)
                             << (notice.count == 1 ? " byte" : " bytes")
                             << " after its end-of-file mark (a Ctrl-Z), not read";
      AppendCallsLeftOut(": their", facts.history_name, out,
                         "take the Ctrl-Z out of the log (guide section 11)");
      return;
    case NoticeKind::kStampAfterClock:
      *out << "caller log ";
      out->Name(notice.file) << ", line " << std::to_string(notice.line) << ", is stamped "
                             << notice.stamp.view()
                             << ", more than an hour after this run's clock, "
                             << notice.clock.view()
                             << ": the node's clock is ahead, or the line's date is wrong";
      // With a history the late stamp outlasts this run and holds back later calls, so the history
      // has to be restored as well; without one only this report is touched.
      if (!facts.history_name.empty()) {
        *out << ", and the history ";
        out->Name(facts.history_name)
            << " now holds a stamp that late: until the clock passes it, calls stamped before it "
               "will be passed over as held: set the clock right, restore the history from its "
               "copy and run again";
      } else {
        *out << ", and the report's period ends no earlier: set the clock right";
      }
      *out << " (guide section 7, \"Clocks and logs\")";
      return;
    case NoticeKind::kHistoryAfterClock:
      *out << "history file ";
      out->Name(facts.history_name)
          << " ends at " << notice.history_stamp.view()
          << ", more than an hour after this run's clock, " << notice.clock.view()
          << ": a run read a line stamped ahead of its clock (a node's clock ahead, a mistyped "
             "year), and calls stamped before that are passed over as held, so the report stays "
             "as it is until the clock passes it: restore the history from a copy from before "
             "that run, set the clock right and run again (guide section 7, \"Clocks and logs\")";
      return;
    case NoticeKind::kStampBeforeNewest:
      *out << "caller log ";
      out->Name(notice.file) << ", line " << std::to_string(notice.line) << ", is stamped "
                             << notice.stamp.view() << ", more than an hour before "
                             << notice.newest.view() << " above it in the same log";
      // With two-digit years, 00 sorts before 99, so a log that runs from 1999 into 2000 seems to
      // go backwards. Setting a clock would not help there, hence the separate advice.
      if (notice.across_century) {
        *out << ", by their two-digit years: dates put a call of 2000 before one of 1999, so "
                "one history or report cannot go on across the turn of a century: begin a new "
                "one";
      } else {
        *out << ": the node's clock was set back or reset, or a date is mistyped";
        if (!facts.history_name.empty()) {
          *out << ", and calls stamped at or before the latest the history ";
          out->Name(facts.history_name)
              << " holds are passed over as held: set the clock right or mend the date, restore "
                 "the history from its copy and run again";
        } else {
          *out << ": set the clock right or mend the date";
        }
      }
      *out << " (guide section 7, \"Clocks and logs\")";
      return;
    case NoticeKind::kLogAddsNothing:
      *out << "caller log ";
      // Here `stamp` is the latest call of the log, whereas for a log new to the history it is the
      // first call and `newest` the latest.
      out->Name(notice.file) << " added no call: its calls, up to " << notice.stamp.view()
                             << ", are all stamped before " << notice.history_stamp.view()
                             << ", the latest the history ";
      out->Name(facts.history_name)
          << " holds, while other logs of the run counted new calls; if the node had a call "
             "since the last run, its clock is behind, the log is new to this history (its older "
             "calls were never counted), or another configuration shares the history (give each "
             "its own): set the clock right or mend the list, restore the history from its copy "
             "and run again (guide section 7, \"Clocks and logs\")";
      return;
    case NoticeKind::kHistoryDamaged:
      *out << "history file ";
      out->Name(facts.history_name) << " holds what no run writes (";
      AppendDamage(notice.damage, out);
      *out << "): its counts, and this report's, cannot be trusted: restore it from its copy, or "
              "begin it anew from the logs, before the next run (guide section 7, \"A damaged "
              "history\")";
      return;
    case NoticeKind::kLogNewToHistory:
      *out << "caller log ";
      out->Name(notice.file) << " is not among the logs that the history ";
      out->Name(facts.history_name) << " has read (its ledger ";
      // The result of LedgerName lives until the end of this statement, and Name has copied its
      // characters into the line by then.
      out->Name(LedgerName(facts.history_name)) << " lists them)";
      // Either the whole log lies before the latest stamp of the history and all of it was passed
      // over, or only the part from its first call up to that stamp was. The second text therefore
      // ends its range at the history's stamp and not at the log's.
      if (notice.adds_nothing) {
        *out << ", and added no call: its calls, from " << notice.stamp.view() << " up to "
             << notice.newest.view() << ", are all stamped before " << notice.history_stamp.view()
             << ", the latest the history holds, so all of them were passed over as held";
      } else {
        *out << ": its calls from its first, " << notice.stamp.view() << ", up to "
             << notice.history_stamp.view()
             << ", the latest the history holds, were passed over as held";
      }
      *out << " and are not in this report; if the log was read before under another name, "
              "nothing was lost; if another configuration with other logs shares the history, "
              "give each its own; else begin the history anew from the logs (guide section 7, "
              "\"No copy old enough: rebuilding from the logs\"), or restore a copy of it from "
              "before "
           << notice.stamp.view() << " and run again";
      return;
    case NoticeKind::kLedgerDamaged:
      *out << "ledger ";
      // For this kind `count` holds the line number of the damage, not a number of calls or bytes.
      out->Name(notice.file) << " is damaged at line " << std::to_string(notice.count) << " ("
                             << notice.fault
                             << "), which no run writes: this run's days were not added to it: "
                                "move it aside, and the next run begins a new one, which holds "
                                "the days from then on (guide section 14)";
      return;
  }
}

// The end of every line: what was written, and where TIERLOG.ERR has more.
void AppendWritten(const EndFacts& facts, bool logged_line, Shown* out) {
  *out << "; " << Written(facts);
  // `logged_line` says whether this kind of line has a counterpart in the error log, and
  // facts.logged whether writing there worked. A dry run mentions the file in neither way.
  if (logged_line && !facts.dry_run) {
    *out << (facts.logged ? "; see " : "; could not write ") << kErrorLogName;
  }
}

// The line of an end other than kReportWritten.
std::string EndOwnLine(const EndFacts& facts) {
  Shown out;
  out << "tierlog: ";
  const bool has_history = !facts.history_name.empty();
  switch (facts.end) {
    // Nothing is printed for the end itself, so a run whose report was written without notices
    // leaves stderr empty.
    case RunEnd::kReportWritten: return "";
    case RunEnd::kConfigNotFound: {
      out << ErrorWords(ErrorCode::kFileNotFound);
      out << " ";
      AppendActivity(facts, &out);
      out << " (looked for in ";
      out.SystemName(facts.directory);
      // A span of one over the file name. The flag is false because the name of the configuration
      // does not come from its own first line.
      AppendHints(NameHints({&facts.file, 1}, false, facts.names_have_drives), &out);
      out << ")";
      break;
    }
    case RunEnd::kTerminalError: {
      AppendError(facts, &out);
      out << " ";
      AppendActivity(facts, &out);
      // A name that leads nowhere: what may have kept it from its file.
      if (facts.error == ErrorCode::kPathNotFound || facts.error == ErrorCode::kFileNotFound) {
        // Only when a caller log is being opened does the name come from the log list, so only
        // then may the byte-order mark be the cause.
        const std::vector<std::string_view> hints =
            NameHints({&facts.file, 1}, facts.step == RunStep::kLogOpen, facts.names_have_drives);
        if (!hints.empty()) {
          // The first hint opens the bracket by itself and the others follow after "; ". Both the
          // call to front and the iterator one past the start need the check for an empty list
          // above.
          out << " (" << hints.front();
          AppendHints({hints.begin() + 1, hints.end()}, &out);
          out << ")";
        }
      }
      break;
    }
    case RunEnd::kNothingProcessed: AppendNothingProcessed(facts, &out); break;
    case RunEnd::kNoMinutes:
      out << "no minutes found (looked for lines beginning with \"" << facts.minutes_marker
          << "\")";
      break;
  }
  // Added whatever the end was, between its own words and the statement of what was written, since
  // a wrongly read first line may lie behind any of them.
  if (facts.config_line_feeds) {
    out << "; the first line of ";
    out.Name(facts.config_name)
        << " runs past a line feed: its line ends look converted (the configuration needs CR LF)";
  }
  // This end takes the place of the usual closing words: the history already holds the calls, and
  // a later run passes held calls over, so mending the marker alone would not bring their minutes
  // in. A dry run left the history alone and takes the other branch.
  if (facts.end == RunEnd::kNoMinutes && has_history && !facts.dry_run) {
    out << "; history updated: ";
    out.Name(facts.history_name)
        << " now holds this run's calls without their minutes, so restore it from its copy or "
           "delete it before the next run with a corrected marker; no report written";
  } else {
    // The no-minutes ending writes nothing to the error log.
    AppendWritten(facts, facts.end != RunEnd::kNoMinutes, &out);
  }
  return std::move(out).Line();
}

}  // namespace

// Notices change the status only when the report was written, from success to a call for action.
// For the other ends the status follows from the end alone, even if there are notices.
int ExitStatus(const EndFacts& facts) {
  switch (facts.end) {
    case RunEnd::kReportWritten: return facts.notices.empty() ? kExitSuccess : kExitNeedsAction;
    case RunEnd::kNothingProcessed:
    case RunEnd::kNoMinutes: return kExitNoData;
    case RunEnd::kConfigNotFound:
    case RunEnd::kTerminalError: return kExitFailure;
  }
  // Reached only by a value without a case, which then counts as a failure.
  return kExitFailure;
}

// Gives the line of the end, if it has one, and then one line for each notice in their order. The
// result may be empty or hold several lines, each with its own prefix and line feed.
std::string EndLine(const EndFacts& facts) {
  std::string lines = EndOwnLine(facts);
  for (const Notice& notice : facts.notices) {
    // A fresh object for each notice, since Line moves the text out of the one it is called on.
    Shown out;
    out << "tierlog: ";
    AppendNotice(notice, facts, &out);
    // The logs not found each have their line in TIERLOG.ERR.
    AppendWritten(facts, notice.kind == NoticeKind::kLogsNotFound, &out);
    lines += std::move(out).Line();
  }
  return lines;
}

std::string StderrLine(std::string_view text) {
  std::string line;
  AppendCp437AsUtf8(text, &line);
  // Added after the conversion, so that it stays a real line feed and does not become a glyph.
  line += '\n';
  return line;
}

}  // namespace tierlog
