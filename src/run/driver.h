// The run of one report: the phases in their fixed order, and the one error
// handler that decides how a failure ends the run.
#pragma once

#include <string_view>

namespace tierlog {

// Runs TIERLOG with the command tail as the system gives it (the words after
// the program name joined with single blanks). Returns the exit status:
// always 0 for a report run; a display command (--view, --html) returns its
// own.
int RunTierlog(std::string_view command_tail);

}  // namespace tierlog
