// The history and the report against every other file of the run.
#include "run/output_guard.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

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
  std::optional<FileIdentity> report = files->IdentifyFile(config.report_name);
  std::optional<FileIdentity> history;
  if (!config.history_name.empty()) history = files->IdentifyFile(config.history_name);
  if (!report && !history) return {};

  std::vector<std::string> log_names;
  std::vector<Input> inputs;
  auto add = [&](std::string_view name, ClashedFile kind) {
    if (std::optional<FileIdentity> identity = files->IdentifyFile(name)) {
      inputs.push_back({*identity, kind, name});
    }
  };
  add(config_name, ClashedFile::kConfiguration);
  add(error_log_name, ClashedFile::kErrorLog);
  // A log list may name one log many times (CALLER,1,1): each name is looked
  // up once.
  std::set<std::string> seen;
  LogListWalker logs(config.log_list);
  std::string name;
  while (logs.Next(&name)) {
    if (seen.insert(name).second) log_names.push_back(name);
  }
  for (const std::string& log : log_names) add(log, ClashedFile::kCallerLog);

  auto clash = [&](const std::optional<FileIdentity>& output, ClashingOutput which,
                   OutputClash* found) {
    if (!output) return false;
    for (const Input& input : inputs) {
      if (input.identity == *output) {
        *found = {which, input.kind, std::string(input.name)};
        return true;
      }
    }
    return false;
  };
  OutputClash found;
  if (clash(report, ClashingOutput::kReport, &found)) return found;
  if (clash(history, ClashingOutput::kHistory, &found)) return found;
  if (report && history && *report == *history) {
    return {ClashingOutput::kHistory, ClashedFile::kReport, config.report_name};
  }
  return {};
}

}  // namespace tierlog
