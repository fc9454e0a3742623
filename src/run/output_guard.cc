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

  std::vector<Input> report, history, ledger;
  identify(config.report_name, ClashedFile::kReport, &report);
  const std::string ledger_name =
      config.history_name.empty() ? "" : LedgerName(config.history_name);
  if (!config.history_name.empty()) {
    identify(config.history_name, ClashedFile::kHistory, &history);
    // Its kind is never shown: no name is checked against the ledger.
    identify(ledger_name, ClashedFile::kHistory, &ledger);
  }

  // The first of `outputs` (of kind `which`), each looked up above, that
  // leads to one of `against`.
  OutputClash found;
  auto clash = [&](const std::vector<Input>& outputs, ClashingOutput which,
                   std::initializer_list<const std::vector<Input>*> against) {
    for (const Input& output : outputs) {
      for (const std::vector<Input>* inputs : against) {
        for (const Input& input : *inputs) {
          if (input.identity == output.identity) {
            found = {which, input.kind, std::string(input.name), std::string(output.name)};
            return true;
          }
        }
      }
    }
    return false;
  };
  if (clash(report, ClashingOutput::kReport, {&configuration, &error_log, &logs, &lock_files}) ||
      clash(history, ClashingOutput::kHistory,
            {&configuration, &error_log, &logs, &lock_files, &report}) ||
      clash(ledger, ClashingOutput::kLedger,
            {&configuration, &error_log, &logs, &lock_files, &report, &history}) ||
      clash(error_log, ClashingOutput::kErrorLog, {&configuration, &logs}) ||
      clash(logs, ClashingOutput::kCallerLog, {&lock_files})) {
    return found;
  }
  return {};
}

}  // namespace tierlog
