// The check that keeps a configuration from making the run write over a file
// it reads or keeps: the history and the report must each be a file of their
// own.
#pragma once

#include <string>
#include <string_view>

#include "common/file_system.h"
#include "config/config_data.h"

namespace tierlog {

// Which output would be written over another file of the run.
enum class ClashingOutput {
  kNone,
  kReport,   // the report is an input
  kHistory,  // the history is an input, or the report
};

// The file an output would be written over.
enum class ClashedFile { kConfiguration, kErrorLog, kCallerLog, kReport };

struct OutputClash {
  ClashingOutput output = ClashingOutput::kNone;
  ClashedFile with = ClashedFile::kConfiguration;
  std::string with_name;  // that file's name as the run was given it
};

// Whether the report or the history, if `config` names one, is the same file
// as the configuration file `config_name`, a caller log of the log list, the
// error log `error_log_name`, or each other (the report is named when both
// are inputs), and which file it is. Files are compared by what their names
// lead to (FileSystem::IdentifyFile), so names that differ in case or path
// can still be one file. A name that leads nowhere is passed over: its open
// reports it. Opens nothing and writes nothing. The run raises Error(55)
// (file already open) for a clash.
OutputClash FindOutputClash(FileSystem* files, std::string_view config_name,
                            std::string_view error_log_name, const ConfigData& config);

}  // namespace tierlog
