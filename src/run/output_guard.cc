// The history and the report against every other file of the run.
#include "run/output_guard.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "run/log_list.h"

namespace tierlog {

OutputClash FindOutputClash(FileSystem* files, std::string_view config_name,
                            std::string_view error_log_name, const ConfigData& config) {
  std::optional<FileIdentity> report = files->IdentifyFile(config.report_name);
  std::optional<FileIdentity> history;
  if (!config.history_name.empty()) history = files->IdentifyFile(config.history_name);
  if (!report && !history) return OutputClash::kNone;

  std::vector<FileIdentity> inputs;
  auto add = [&](std::string_view name) {
    if (std::optional<FileIdentity> identity = files->IdentifyFile(name)) {
      inputs.push_back(*identity);
    }
  };
  add(config_name);
  add(error_log_name);
  // A log list may name one log many times (CALLER,1,1): each name is looked
  // up once.
  std::set<std::string> seen;
  LogListWalker logs(config.log_list);
  std::string name;
  while (logs.Next(&name)) {
    if (seen.insert(name).second) add(name);
  }

  auto clashes = [&](const std::optional<FileIdentity>& output) {
    return output && std::find(inputs.begin(), inputs.end(), *output) != inputs.end();
  };
  if (clashes(report)) return OutputClash::kReport;
  if (clashes(history) || (report && history && *report == *history)) return OutputClash::kHistory;
  return OutputClash::kNone;
}

}  // namespace tierlog
