// The status screen and the rows written over it while the logs are read.
#include "run/status_display.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "common/plain_number.h"
#include "common/program_texts.h"
#include "common/version.h"
#include "console/console_screen.h"

namespace tierlog {
namespace {

// Rows and columns count from 1, so kIndentColumn 15 leaves 14 blanks at the left. The sequential
// lines of the status screen end on row 11, or on row 12 with a history file. Row 13 is therefore
// free for the not-found row, and the history block on rows 15 and 16 stays clear of the progress
// row on 17.
constexpr int kNotFoundRow = 13;
constexpr int kHistoryRow = 15;
constexpr int kProgressRow = 17;
constexpr int kIndentColumn = 15;

constexpr std::string_view kProcessingLabel = "  processing to:  ";
constexpr std::string_view kProcessedLabel = "  processed to:   ";
// WriteStampPair sizes its buffer from kProcessingLabel but is given either label, so a longer
// kProcessedLabel would run past the end. The equal length also lets the final row cover the
// progress row exactly: 16 + 18 + 16 = 50 characters, columns 15 to 64.
static_assert(kProcessingLabel.size() == kProcessedLabel.size());

// first + label + last, without a heap allocation: the progress row is
// rewritten often.
void WriteStampPair(const StampText& first, std::string_view label, const StampText& last,
                    Console* console) {
  std::array<char, 2 * StampText::kLength + kProcessingLabel.size()> line;
  char* out = line.data();
  std::memcpy(out, first.data(), StampText::kLength);
  out += StampText::kLength;
  std::memcpy(out, label.data(), label.size());
  out += label.size();
  std::memcpy(out, last.data(), StampText::kLength);
  // The buffer has no terminating NUL, and a stamp that was not set consists of NULs, so the
  // length has to be passed along with the pointer.
  console->WriteLine(std::string_view(line.data(), line.size()));
}

// Copies `a` into a string first because a string_view has no operator+ to join it with another.
std::string Joined(std::string_view a, std::string_view b) {
  std::string text(a);
  text += b;
  return text;
}

// Clears the screen and writes the title row and an empty row.
void ShowTitle(Console* console) {
  console->Clear();
  std::string title = "Caller Log Security Level Report ";
  title += kVersionText;
  // The blanks that put the notice at the end of the 80 columns.
  title.append(std::max<size_t>(1, 80 - title.size() - kCopyrightNotice.size()), ' ');
  title += kCopyrightNotice;
  console->WriteLine(title);
  console->WriteLine("");
}

}  // namespace

void ShowLockWait(const ConfigData& config, int seconds, Console* console) {
  ShowTitle(console);
  // An empty history name means that the run keeps no history. When there is one, the wait line
  // names the history and not the report.
  const bool history = !config.history_name.empty();
  std::string line = "Waiting up to " + std::to_string(seconds) +
                     " seconds for another run to finish with " +
                     (history ? config.history_name : config.report_name);
  console->WriteLine(line);
}

void ShowStatusScreen(const RunOptions& options, const ConfigData& config,
                      const HistoryState& history, std::string_view config_name,
                      std::string_view current_log, Console* console) {
  // Clearing comes first and wipes the rows of the log before, so the not-found, progress and
  // final rows of a log have to be written after this call.
  ShowTitle(console);
  console->WriteLine(Joined("Processing: ", current_log));
  console->WriteLine(Joined("File Sharing is ", options.SharingText()));
  console->WriteLine("");
  console->WriteLine(Joined("For report: ", config.report_name));
  console->WriteLine(Joined("Title: ", config.report_title));
  // Each condition is tested and written on its own; the switches make
  // exactly one of them hold.
  const ReportOptions& report = options.report;
  // One line from these three tests keeps the configuration name on row 10. A second one would
  // push the history name from row 12 to row 13, where the not-found row is written.
  if (report.page_end == PageEnd::kNone) console->WriteLine("ASCII Text File");
  if (report.page_end == PageEnd::kFormFeed) {
    console->WriteLine("FormFeed (12) appended to reports");
  }
  if (report.graphics) console->WriteLine("PCBoard 14.5 @X00 graphics option enabled");
  console->WriteLine("");
  console->WriteLine(Joined("Configuration: ", config_name));
  // PlainNumber puts a blank before the number, so a count of 3 shows with two blanks after the
  // colon.
  console->WriteLine(Joined("Defined Subcategories: ", PlainNumber(config.subcat_count)));
  if (!config.history_name.empty()) {
    console->WriteLine(Joined("Historical Accumulation: ", config.history_name));
    console->Locate(kHistoryRow, kIndentColumn);
    console->WriteLine("Reading historical data:");
    // WriteLine has left the cursor in column 1 of row 16. Only the column is set here, which
    // keeps the period directly below its heading.
    console->LocateColumn(kIndentColumn);
    // The label between the stamps has 18 characters, like those of the progress row, so the
    // second date starts in column 15 + 16 + 18 = 49 on both rows.
    std::string period(history.hist_first_text.view());
    period += "  accumulated to: ";
    period += history.hist_last_text.view();
    console->WriteLine(period);
  }
}

void ShowNotFoundRow(std::string_view current_log, Console* console) {
  console->Locate(kNotFoundRow, kIndentColumn);
  // The fixed words take 18 of the 66 columns from column 15 on, so a log name of up to 48
  // characters stays on row 13.
  std::string line = Joined("ERROR: ", current_log);
  line += " not found!";
  console->WriteLine(line);
}

void ShowFinalRow(const ScanState& scan, Console* console) {
  console->Locate(kProgressRow, kIndentColumn);
  WriteStampPair(scan.first_text, kProcessedLabel, scan.last_text, console);
}

void ShowAbortRow(Console* console) {
  // Keeps the cursor's row, so this has to follow ShowFinalRow directly to land on row 18.
  console->LocateColumn(kIndentColumn);
  console->WriteLine("*** Aborting -- No caller file(s) processed ***");
}

void ShowConfigurationCheck(bool undefined_levels, ConfigState state, Console* console) {
  // Undefined levels are reported apart from the state, so two lines can appear, this one first.
  // The state itself adds one line at most.
  if (undefined_levels) {
    console->WriteLine(std::string(19, ' ') + "*** Undefined Security Levels Found ***");
  }
  switch (state) {
    case ConfigState::kSound: break;
    case ConfigState::kOpenSubcategory:
      console->WriteLine(std::string(14, ' ') +
                         "*** Missing last Subcategory Total Definition ***");
      break;
    case ConfigState::kDuplicateLevel:
      console->WriteLine(std::string(15, ' ') + "*** Security Level(s) defined more than once ***");
      break;
    case ConfigState::kInvalidRange:
      console->WriteLine(std::string(15, ' ') + "*** Invalid Security Level Range Definition ***");
      break;
  }
}

void ShowNoMinutesEnding(std::string_view minutes_marker, Console* console) {
  // The empty line sets the message off from the final row; the marker is then shown with its own
  // leading blanks.
  console->WriteLine("");
  console->WriteLine("     *** Unable to accumulate time - no time used entries found ***");
  console->WriteLine(Joined("               I was looking for: ", minutes_marker));
}

void ProgressRow::ShowProgress(ProgressForm form, const StampText& first, const StampText& last) {
  switch (form) {
    case ProgressForm::kNone: break;
    case ProgressForm::kPassing:
      screen_->Locate(kProgressRow, kIndentColumn);
      // `first` is not used in this form. The 16 characters of `last` replace what stood in
      // columns 15 to 30, so after a counting row the old label and end date stay visible.
      screen_->WriteLine(last.view());
      break;
    case ProgressForm::kCounting:
      screen_->Locate(kProgressRow, kIndentColumn);
      WriteStampPair(first, kProcessingLabel, last, screen_);
      break;
  }
  screen_->Refresh();
}

}  // namespace tierlog
