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

// Runs TIERLOG with the command tail as the system gives it: the words after
// the program name, joined with single blanks. Everything outside the run
// (files, stdout, stderr, the clock) is reached through `env`.
//
// Returns the exit status of a report run (run/run_end.h):
// - 0: the report was written, with nothing to act on;
// - 1: no report for lack of data (no caller log processed, no minutes);
// - 2: a failure (configuration not found, a terminal error, an unknown
//   "--" option, a -C DIR that is no directory, a configuration written as
//   a path with "/": the last three before anything is touched);
// - 3: the report was written; look at stderr: a line for each thing the
//   sysop must act on before the next run (the notices of run/run_end.h:
//   caller logs not found or that gave no call, calls without a minutes
//   line, logs that end before the history, a damaged history).
// Every end but 0 leaves on stderr a line that says why (and, after an end
// without a report, one for each notice found by then).
//
// Help and the version return 0. A display command (--view, --html) returns
// 0, or 2 when its file cannot be read or shown. "--dry-run" (in any case)
// as the first word, or among the words of a report run's tail, makes the
// run a dry run (run/dry_run.h); it returns what the real run would.
int RunTierlog(std::string_view command_tail, Environment* env);

}  // namespace tierlog
