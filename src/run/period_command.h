// "tierlog --period" and "tierlog --export": the report of a period of days,
// and the report's numbers as data, on standard output. Both take the
// configuration, the history and (for a period) its ledger; neither reads a
// caller log, nor writes, creates or locks any file, not even TIERLOG.ERR.
#pragma once

#include "platform/environment.h"
#include "run/command_line.h"

namespace tierlog {

// Runs `command` (kPeriod or kExport) with the files, streams and clock of
// `env`. The report of a period is the report's layout over the sums of the
// ledger's days in the period, its header naming the period; the export
// gives the numbers of that report, or, without --period, of the report of
// the history's counts. Returns
// - 0 when it wrote what was asked and the ledger holds the period in full;
// - 3 when it wrote it, but the ledger lacks part of the period: one line on
//   stderr for each thing it lacks (run/period_command.cc);
// - 1 when there is nothing to write for lack of data: no ledger yet, or no
//   minutes in the period (or in the history);
// - 2 on a failure: the configuration not found, no history configured, a
//   damaged ledger, an error reading a file or dividing, standard output
//   that cannot be written.
// Every end but 0 leaves one line on stderr for each cause.
int RunPeriodCommand(const Command& command, Environment* env);

}  // namespace tierlog
