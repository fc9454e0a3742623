// The run of one report: the phases in their fixed order, and the one error
// handler that decides how a failure ends the run.
#pragma once

#include <string_view>

#include "platform/environment.h"

namespace tierlog {

// How long a run waits for another run that replaces the same history or
// report (the lock of FileSystem::LockForReplacing) before it ends with
// error 70.
inline constexpr int kLockWaitSeconds = 60;

// Runs TIERLOG with the command tail as the system gives it (the words after
// the program name joined with single blanks). Returns the exit status: 0 when
// the report was written (or help or the version was shown), 1 when the run
// ended without a report for lack of data (no caller log processed, no
// minutes found), 2 on a failure (configuration file not found, a terminal
// error, an unknown "--" option). Every end but the first leaves one line on
// stderr saying why. A display command (--view, --html) returns its own: 0,
// or 2 when its file cannot be read or shown. A tail that begins with
// "--dry-run" (in any case) runs the rest of the tail as a dry run
// (run/dry_run.h), which returns what the real run would; the word further
// on among the words of a report run's tail makes it a dry run too.
// Everything outside the run (files, stdout, stderr, the clock) is reached
// through `env`.
int RunTierlog(std::string_view command_tail, Environment* env);

}  // namespace tierlog
