// The check that keeps a configuration from making the run write over a file
// it reads or keeps: the history, its ledger, the report and the error log
// must each be a file of their own, and no file of the run may be a lock
// file.
#pragma once

#include <string>
#include <string_view>

#include "common/file_system.h"
#include "config/config_data.h"

namespace tierlog {

// Which name leads to a file the run reads or writes otherwise.
enum class ClashingOutput {
  kNone,
  kReport,     // the report is an input or the lock file
  kHistory,    // the history is an input, the report or the lock file
  kLedger,     // the history's ledger is an input, the report, the history or the lock file
  kErrorLog,   // the error log is an input
  kCallerLog,  // a caller log is the lock file
};

// The file that name leads to.
enum class ClashedFile { kConfiguration, kErrorLog, kCallerLog, kReport, kHistory, kLockFile };

struct OutputClash {
  ClashingOutput output = ClashingOutput::kNone;
  ClashedFile with = ClashedFile::kConfiguration;
  // The other file's name as the run was given it (the system's, for a lock
  // file).
  std::string with_name;
  std::string output_name;  // the name checked, as the run was given it

  // Whether the error log is one of the two: it takes no line then.
  bool TouchesErrorLog() const {
    return output == ClashingOutput::kErrorLog || with == ClashedFile::kErrorLog;
  }
};

// Whether the report or the history, if `config` names one, is the same file
// as the configuration file `config_name`, a caller log of the log list, the
// error log `error_log_name`, the lock file beside either (FileSystem::
// LockFileOf), or each other (the report is named when both are inputs);
// then whether the history's ledger (LedgerName) is any of these or the
// history itself; then whether the error log is the configuration file or a caller log, and
// whether a caller log is such a lock file; and which files they are. Files
// are compared by what their names lead to (FileSystem::IdentifyFile), so
// names that differ in case or path can still be one file, and a name not
// there yet is the file it would make. A name that leads nowhere is passed
// over: its open reports it. Opens nothing and writes nothing. The run raises
// Error(55) (file already open) for a clash.
OutputClash FindOutputClash(FileSystem* files, std::string_view config_name,
                            std::string_view error_log_name, const ConfigData& config);

}  // namespace tierlog
