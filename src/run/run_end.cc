// The exit status and the stderr line of each end of a run.
#include "run/run_end.h"

#include <utility>
#include <vector>

#include "common/program_texts.h"
#include "console/cp437.h"

namespace tierlog {
namespace {

// Whether `text` is UTF-8 holding no control code (C0, DEL or C1), so that
// a terminal shows it as the characters it names.
bool IsPrintableUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char lead = byte(0);
    size_t length = lead < 0x80    ? 1
                    : lead >= 0xF5 ? 0
                    : lead >= 0xF0 ? 4
                    : lead >= 0xE0 ? 3
                    : lead >= 0xC2 ? 2
                                   : 0;
    if (length == 0 || i + length > text.size()) return false;
    char32_t code = static_cast<char32_t>(length == 1 ? lead : lead & (0x7F >> length));
    for (size_t k = 1; k < length; ++k) {
      if ((byte(k) & 0xC0) != 0x80) return false;
      code = code << 6 | (byte(k) & 0x3F);
    }
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) {
      return false;
    }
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
    AppendCp437AsUtf8(bytes, &text_);
    return *this;
  }
  // A name the system gives (a directory): as it stands when it is printable
  // UTF-8, else byte by byte as glyphs.
  Shown& System(std::string_view text) {
    if (IsPrintableUtf8(text)) {
      text_ += text;
    } else {
      AppendCp437AsUtf8(text, &text_);
    }
    return *this;
  }
  std::string Line() && {
    text_ += '\n';
    return std::move(text_);
  }

 private:
  std::string text_;
};

// "A", "A and B", "A, B and C".
void AppendNames(const std::vector<std::string_view>& names, Shown* out) {
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) *out << (i + 1 == names.size() ? " and " : ", ");
    *out << (names[i].empty() ? std::string_view("(empty name)") : names[i]);
  }
}

// The logs not found, grouped by the directory they were looked for in, in
// list order: "CALLER2 and CALLER3 not found (looked for in /srv/bbs)".
void AppendNotFound(std::span<const LogOutcome> logs, Shown* out) {
  std::vector<std::string_view> directories;
  for (const LogOutcome& log : logs) {
    if (log.found) continue;
    bool known = false;
    for (std::string_view directory : directories) known = known || directory == log.directory;
    if (!known) directories.push_back(log.directory);
  }
  for (size_t i = 0; i < directories.size(); ++i) {
    std::vector<std::string_view> names;
    for (const LogOutcome& log : logs) {
      if (!log.found && log.directory == directories[i]) names.push_back(log.name);
    }
    if (i > 0) *out << ", ";
    AppendNames(names, out);
    *out << " not found (looked for in ";
    out->System(directories[i]) << ")";
  }
}

size_t CountNotFound(std::span<const LogOutcome> logs) {
  size_t count = 0;
  for (const LogOutcome& log : logs) count += log.found ? 0 : 1;
  return count;
}

// Why no caller log was processed, log by log: those not found, and those
// that hold no dated line (with the hint when their line ends look
// converted).
void AppendNothingProcessed(std::span<const LogOutcome> logs, Shown* out) {
  if (logs.empty()) {
    *out << "no caller log processed (none found, or none held a dated line)";
    return;
  }
  *out << "no caller log processed: ";
  bool first = true;
  auto part = [&] {
    if (!first) *out << "; ";
    first = false;
  };
  if (CountNotFound(logs) > 0) {
    part();
    AppendNotFound(logs, out);
  }
  for (bool converted : {false, true}) {
    std::vector<std::string_view> names;
    for (const LogOutcome& log : logs) {
      if (log.found && log.line_feeds_only == converted) names.push_back(log.name);
    }
    if (names.empty()) continue;
    part();
    AppendNames(names, out);
    const bool one = names.size() == 1;
    *out << (one ? " holds" : " hold") << " no dated line";
    if (converted) {
      *out << (one ? ", and its" : ", and their")
           << " line ends look converted (line feeds without carriage returns, where caller "
              "logs have CR LF)";
    }
  }
}

// The file an output would be written over.
void AppendClashedFile(const OutputClash& clash, Shown* out) {
  switch (clash.with) {
    case ClashedFile::kConfiguration: *out << "the configuration file "; break;
    case ClashedFile::kErrorLog: *out << "the error log "; break;
    case ClashedFile::kCallerLog: *out << "caller log "; break;
    case ClashedFile::kReport: *out << "the report "; break;
    case ClashedFile::kLockFile:
      *out << "the lock file \"";
      out->System(clash.with_name) << "\" of the runs that replace files there";
      return;
  }
  *out << clash.with_name;
}

// Why a write does not follow the link: whose it is, where, and what to do.
void AppendRefusedLink(const RefusedLink& link, Shown* out) {
  *out << "the symbolic link \"";
  out->System(link.link) << "\" belongs to user " << std::to_string(link.owner);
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
  std::string_view file = facts.file.empty() ? "(empty name)" : facts.file;
  auto at_line = [&] {
    if (facts.line > 0) *out << ", line " << std::to_string(facts.line);
  };
  switch (facts.step) {
    case RunStep::kConfigOpen: *out << "opening configuration file " << file; return;
    case RunStep::kConfigRead:
      *out << "reading configuration file " << file;
      at_line();
      return;
    case RunStep::kReportCheck:
    case RunStep::kHistoryCheck:
    case RunStep::kErrorLogCheck:
    case RunStep::kLogCheck:
      switch (facts.step) {
        case RunStep::kReportCheck: *out << "checking report name "; break;
        case RunStep::kHistoryCheck: *out << "checking history name "; break;
        case RunStep::kErrorLogCheck: *out << "checking error log name "; break;
        default: *out << "checking caller log name "; break;
      }
      if (facts.refused_link != nullptr) {
        *out << "\"" << file << "\": ";
        AppendRefusedLink(*facts.refused_link, out);
      } else if (facts.clash == nullptr) {
        *out << file << " (a file the run reads or keeps)";
      } else {
        *out << file << ": it leads to the same file as ";
        AppendClashedFile(*facts.clash, out);
      }
      return;
    case RunStep::kOutputLock:
      if (facts.unusable_lock) {
        *out << "locking " << (facts.history_name.empty() ? "report \"" : "history file \"") << file
             << "\": ";
        AppendUnusableLock(*facts.unusable_lock, out);
        return;
      }
      *out << "waiting for another run to finish with "
           << (facts.history_name.empty() ? "report " : "history file ") << file;
      return;
    case RunStep::kHistoryRead: *out << "reading history file " << file; return;
    case RunStep::kLogOpen: *out << "opening caller log " << file; return;
    case RunStep::kLogRead:
      *out << "reading caller log " << file;
      at_line();
      return;
    case RunStep::kHistoryWrite: *out << "writing history file " << file; return;
    case RunStep::kTotals: *out << "adding up the totals"; return;
    case RunStep::kConfigCheck: *out << "checking the configuration"; return;
    case RunStep::kReportCreate: *out << "creating report " << file; return;
    case RunStep::kReportWrite: *out << "writing report " << file; return;
  }
  *out << "running";
}

// What the run leaves behind besides TIERLOG.ERR. The history is written
// before the totals, so every end after that step keeps it. The history and
// the report each take their name only once they are complete, so a failure
// while one is written leaves the old one.
std::string_view Written(const EndFacts& facts) {
  const bool has_history = !facts.history_name.empty();
  if (facts.end == RunEnd::kLogsMissing) {
    return has_history ? "history updated, report written" : "report written";
  }
  bool history_written =
      has_history && (facts.end == RunEnd::kNoMinutes ||
                      (facts.end == RunEnd::kTerminalError && facts.step > RunStep::kHistoryWrite));
  return history_written ? "history updated, no report written" : "nothing written";
}

}  // namespace

int ExitStatus(RunEnd end) {
  switch (end) {
    case RunEnd::kReportWritten: return kExitSuccess;
    case RunEnd::kLogsMissing: return kExitLogsMissing;
    case RunEnd::kNothingProcessed:
    case RunEnd::kNoMinutes: return kExitNoData;
    case RunEnd::kConfigNotFound:
    case RunEnd::kTerminalError: return kExitFailure;
  }
  return kExitFailure;
}

std::string EndLine(const EndFacts& facts) {
  Shown out;
  out << "tierlog: ";
  const bool has_history = !facts.history_name.empty();
  switch (facts.end) {
    case RunEnd::kReportWritten: return "";
    case RunEnd::kLogsMissing: {
      const bool one = CountNotFound(facts.logs) == 1;
      out << (one ? "caller log " : "caller logs ");
      AppendNotFound(facts.logs, &out);
      out << (one ? ": its" : ": their") << " calls are not in this report";
      if (has_history) {
        out << ", and once the history " << facts.history_name
            << " has moved past them they will not be counted later: restore the history from "
               "its copy before the next run";
      }
      break;
    }
    case RunEnd::kConfigNotFound:
      out << ErrorWords(ErrorCode::kFileNotFound);
      out << " ";
      AppendActivity(facts, &out);
      out << " (looked for in ";
      out.System(facts.directory) << ")";
      break;
    case RunEnd::kTerminalError:
      out << ErrorWords(facts.error);
      out << " ";
      AppendActivity(facts, &out);
      break;
    case RunEnd::kNothingProcessed: AppendNothingProcessed(facts.logs, &out); break;
    case RunEnd::kNoMinutes:
      out << "no minutes found (looked for lines beginning with \"" << facts.minutes_marker
          << "\")";
      break;
  }
  if (facts.config_line_feeds) {
    out << "; the first line of " << facts.config_name
        << " runs past a line feed: its line ends look converted (the configuration needs CR "
           "LF)";
  }
  out << "; ";
  if (facts.end == RunEnd::kNoMinutes && has_history) {
    out << "history updated: " << facts.history_name
        << " now holds this run's calls without their minutes, so restore it from its copy or "
           "delete it before the next run with a corrected marker; no report written";
  } else {
    out << Written(facts);
  }
  // The no-minutes ending writes nothing to the error log.
  if (facts.end != RunEnd::kNoMinutes) {
    out << (facts.logged ? "; see " : "; could not write ") << kErrorLogName;
  }
  return std::move(out).Line();
}

std::string StderrLine(std::string_view text) {
  std::string line;
  AppendCp437AsUtf8(text, &line);
  line += '\n';
  return line;
}

}  // namespace tierlog
