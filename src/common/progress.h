// How the scanner tells the status display what the progress row shows.
#pragma once

#include <cstdint>

#include "common/fixed_text.h"

namespace tierlog {

// The form the progress row of the current log's screen last took.
enum class ProgressForm : uint8_t {
  kNone,      // nothing written to the row since the screen was cleared
  kPassing,   // LastText alone, for lines the history already holds
  kCounting,  // FirstText, "  processing to:  ", LastText
};

class ProgressObserver {
 public:
  virtual ~ProgressObserver() = default;
  // Shows the progress row as the scanner's per-line rule would leave it
  // right now. Called now and then while a log is read, and once at its end.
  virtual void ShowProgress(ProgressForm form, const StampText& first, const StampText& last) = 0;
};

}  // namespace tierlog
