// The exit status and the stderr line of each end of a run.
#include "run/run_end.h"

#include "common/program_texts.h"
#include "run/cp437.h"

namespace tierlog {
namespace {

// What the run was doing at `step`, with the file it concerned.
std::string Activity(const EndFacts& facts) {
  std::string file = facts.file.empty() ? "(empty name)" : std::string(facts.file);
  switch (facts.step) {
    case RunStep::kConfigOpen: return "opening configuration file " + file;
    case RunStep::kConfigRead: return "reading configuration file " + file;
    case RunStep::kReportCheck:
      return "checking report name " + file + " (a file the run reads or keeps)";
    case RunStep::kHistoryCheck:
      return "checking history name " + file + " (a file the run reads or keeps)";
    case RunStep::kOutputLock:
      return "waiting for another run to finish with " +
             std::string(facts.has_history ? "history file " : "report ") + file;
    case RunStep::kHistoryRead: return "reading history file " + file;
    case RunStep::kLogOpen: return "opening caller log " + file;
    case RunStep::kLogRead:
      if (facts.line > 0)
        return "reading caller log " + file + ", line " + std::to_string(facts.line);
      return "reading caller log " + file;
    case RunStep::kHistoryWrite: return "writing history file " + file;
    case RunStep::kTotals: return "adding up the totals";
    case RunStep::kConfigCheck: return "checking the configuration";
    case RunStep::kReportCreate: return "creating report " + file;
    case RunStep::kReportWrite: return "writing report " + file;
  }
  return "running";
}

// What the run leaves behind besides TIERLOG.ERR. The history is written
// before the totals, so every end after that step keeps it. The history and
// the report each take their name only once they are complete, so a failure
// while one is written leaves the old one.
std::string_view Written(const EndFacts& facts) {
  bool history_written = facts.has_history &&
                         (facts.end == RunEnd::kNoMinutes || (facts.end == RunEnd::kTerminalError &&
                                                              facts.step > RunStep::kHistoryWrite));
  return history_written ? "history updated, no report written" : "nothing written";
}

std::string ErrorWords(ErrorCode error) {
  return "error " + std::to_string(static_cast<int>(error)) + " (" + ErrorText(error) + ")";
}

}  // namespace

int ExitStatus(RunEnd end) {
  switch (end) {
    case RunEnd::kReportWritten: return kExitSuccess;
    case RunEnd::kNothingProcessed:
    case RunEnd::kNoMinutes: return kExitNoData;
    case RunEnd::kConfigNotFound:
    case RunEnd::kTerminalError: return kExitFailure;
  }
  return kExitFailure;
}

std::string EndLine(const EndFacts& facts) {
  std::string text = "tierlog: ";
  switch (facts.end) {
    case RunEnd::kReportWritten: return "";
    case RunEnd::kConfigNotFound:
      text += ErrorWords(ErrorCode::kFileNotFound) + " " + Activity(facts);
      break;
    case RunEnd::kTerminalError: text += ErrorWords(facts.error) + " " + Activity(facts); break;
    case RunEnd::kNothingProcessed:
      text += "no caller log processed (none found, or none held a dated line)";
      break;
    case RunEnd::kNoMinutes:
      text += "no minutes found (looked for lines beginning with \"" +
              std::string(facts.minutes_marker) + "\")";
      break;
  }
  text += "; ";
  text += Written(facts);
  // The no-minutes ending writes nothing to the error log.
  if (facts.end != RunEnd::kNoMinutes) {
    text += facts.logged ? "; see " : "; could not write ";
    text += kErrorLogName;
  }
  return StderrLine(text);
}

std::string StderrLine(std::string_view text) {
  std::string line;
  AppendCp437AsUtf8(text, &line);
  line += '\n';
  return line;
}

}  // namespace tierlog
