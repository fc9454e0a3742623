// The history and the report against every other file of the run.
#include "run/output_guard.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "analysis/ledger.h"
#include "run/log_list.h"

namespace tierlog {
namespace {

// A file the run reads or keeps, by what its name leads to.
struct Input {
  FileIdentity identity;
  ClashedFile kind;
  std::string_view name;
};

}  // namespace

OutputClash FindOutputClash(FileSystem* files, std::string_view config_name,
                            std::string_view error_log_name, const ConfigData& config) {
  auto identify = [&](std::string_view name, ClashedFile kind, std::vector<Input>* into) {
    if (std::optional<FileIdentity> identity = files->IdentifyFile(name)) {
      into->push_back({*identity, kind, name});
    }
  };
  std::vector<Input> configuration, error_log, logs, lock_files;
  identify(config_name, ClashedFile::kConfiguration, &configuration);
  identify(error_log_name, ClashedFile::kErrorLog, &error_log);
  // A log list may name one log many times (CALLER,1,1): each name is looked
  // up once.
  const std::vector<std::string> log_names = DistinctLogNames(config.log_list);
  for (const std::string& log : log_names) identify(log, ClashedFile::kCallerLog, &logs);
  std::vector<std::string> lock_names;
  for (const std::string* output : {&config.report_name, &config.history_name}) {
    if (output->empty()) continue;
    if (std::optional<std::string> lock = files->LockFileOf(*output)) lock_names.push_back(*lock);
  }
  for (const std::string& lock : lock_names) identify(lock, ClashedFile::kLockFile, &lock_files);

  // The first of `against` that `name` (of kind `which`) leads to.
  OutputClash found;
  auto clash = [&](std::string_view output_name, ClashingOutput which,
                   std::initializer_list<const std::vector<Input>*> against) {
    std::optional<FileIdentity> output = files->IdentifyFile(output_name);
    if (!output) return false;
    for (const std::vector<Input>* inputs : against) {
      for (const Input& input : *inputs) {
        if (input.identity == *output) {
          found = {which, input.kind, std::string(input.name), std::string(output_name)};
          return true;
        }
      }
    }
    return false;
  };
  std::vector<Input> report, history;
  identify(config.report_name, ClashedFile::kReport, &report);
  const bool has_history = !config.history_name.empty();
  if (has_history) identify(config.history_name, ClashedFile::kHistory, &history);
  const std::string ledger = has_history ? LedgerName(config.history_name) : "";
  if (clash(config.report_name, ClashingOutput::kReport,
            {&configuration, &error_log, &logs, &lock_files}) ||
      (has_history && clash(config.history_name, ClashingOutput::kHistory,
                            {&configuration, &error_log, &logs, &lock_files, &report})) ||
      (has_history && clash(ledger, ClashingOutput::kLedger,
                            {&configuration, &error_log, &logs, &lock_files, &report, &history}))) {
    return found;
  }
  if (clash(error_log_name, ClashingOutput::kErrorLog, {&configuration, &logs})) return found;
  for (const std::string& log : log_names) {
    if (clash(log, ClashingOutput::kCallerLog, {&lock_files})) return found;
  }
  return {};
}

}  // namespace tierlog
