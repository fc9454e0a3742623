// What the run shows on the console while it reads the caller logs: the status
// screen of each log, the not-found row, the progress row, the final row and
// the abort row.
#pragma once

#include <string_view>

#include "analysis/history_file.h"
#include "analysis/scan_state.h"
#include "common/progress.h"
#include "config/config_data.h"
#include "console/console.h"
#include "run/command_line.h"

namespace tierlog {

class ConsoleScreen;

// Clears the screen and writes the status screen for `current_log` from row 1:
// the title row, the log, file sharing, the report name and title, the report
// form (text, form feed or graphics), the configuration name, the number of
// subcategories and, with a history file, its name on row 12 and its period on
// rows 15 and 16. A line longer than 80 columns wraps and pushes the later
// sequential lines down; rows 15 and 16 are positioned and stay.
void ShowStatusScreen(const RunOptions& options, const ConfigData& config,
                      const HistoryState& history, std::string_view config_name,
                      std::string_view current_log, Console* console);

// Clears the screen and writes the title row of the status screen, and on
// row 3 that the run waits up to `seconds` for another run that writes the
// history (when `config` names one) or the report, naming that file.
void ShowLockWait(const ConfigData& config, int seconds, Console* console);

// Row 13 from column 15: "ERROR: ", the log's name, " not found!".
void ShowNotFoundRow(std::string_view current_log, Console* console);

// Row 17 from column 15: FirstText, "  processed to:   ", LastText. The cursor
// then stands at row 18, column 1.
void ShowFinalRow(const ScanState& scan, Console* console);

// At column 15 of the cursor's row (row 18 after the final row):
// "*** Aborting -- No caller file(s) processed ***".
void ShowAbortRow(Console* console);

// The configuration check at the cursor (below the final row), each line
// from column 1: undefined levels found (`undefined_levels`: calls were
// counted at levels no entry defines), then the line for ConfigState 1, 2
// or 3; nothing for a sound configuration without undefined levels.
void ShowConfigurationCheck(bool undefined_levels, ConfigState state, Console* console);

// At the cursor: an empty line, the line that no minutes were found and the
// one that names the minutes marker looked for.
void ShowNoMinutesEnding(std::string_view minutes_marker, Console* console);

// The progress row for the scanner: row 17 from column 15, in the counting
// form (FirstText, "  processing to:  ", LastText) or the passing form
// (LastText alone, over columns 15 to 30; the rest of the row stays). kNone
// writes nothing. Each call ends with screen->Refresh(), so a status screen
// drawn before it reaches the terminal too.
class ProgressRow : public ProgressObserver {
 public:
  explicit ProgressRow(ConsoleScreen* screen) : screen_(screen) {}
  void ShowProgress(ProgressForm form, const StampText& first, const StampText& last) override;

 private:
  ConsoleScreen* screen_;
};

}  // namespace tierlog
