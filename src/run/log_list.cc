// Walking the caller-log list.
#include "run/log_list.h"

#include <functional>
#include <map>
#include <utility>

#include "common/text_cut.h"

namespace tierlog {

// The walker keeps views, not copies, so the characters of the list must outlive it.
LogListWalker::LogListWalker(std::string_view log_list) {
  size_t comma = FindText(log_list, ",");
  // Positions count from 1 and 0 means no comma: in "CALLER,1,2" the comma is at 7, so the base is
  // the first 6 characters and the rest starts at 8.
  if (comma == 0) {
    single_ = true;
    list_base_ = log_list;
  } else {
    list_base_ = FirstChars(log_list, static_cast<int64_t>(comma) - 1);
    list_rest_ = MidChars(log_list, static_cast<int64_t>(comma) + 1);
  }
}

bool LogListWalker::Next(std::string* name) {
  if (started_) {
    size_t comma = single_ ? 0 : FindText(list_rest_, ",");
    if (comma == 0) return false;
    list_rest_ = MidChars(list_rest_, static_cast<int64_t>(comma) + 1);
  }
  started_ = true;
  *name = list_base_;
  // An empty rest adds nothing, so "CALLER," yields plain "CALLER" once.
  if (!single_) *name += FirstChars(list_rest_, 1);
  return true;
}

std::vector<std::string> DistinctLogNames(std::string_view log_list) {
  std::vector<std::string> names;
  for (ListedLog& log : ListCallerLogs(log_list, nullptr)) {
    if (!log.same_as) names.push_back(std::move(log.name));
  }
  return names;
}

std::vector<ListedLog> ListCallerLogs(std::string_view log_list, FileSystem* files) {
  std::vector<ListedLog> listed;
  // A list may repeat a name any number of times, but holds few distinct
  // ones (a suffix is one character): the names first, then the files of
  // the distinct names.
  struct Distinct {
    size_t place;                          // its first place
    std::optional<size_t> same_as;         // an earlier name of its file
    std::optional<FileIdentity> identity;  // of a file that is there
  };
  std::map<std::string, Distinct, std::less<>> distinct;
  std::vector<const Distinct*> files_there;  // the distinct names read, in order
  LogListWalker walker(log_list);
  for (std::string name; walker.Next(&name);) {
    const auto [at, first] =
        distinct.try_emplace(name, Distinct{listed.size(), std::nullopt, std::nullopt});
    Distinct& entry = at->second;
    if (first && files != nullptr) {
      std::optional<FileIdentity> identity = files->IdentifyFile(name);
      // A name not there yet is looked for at each of its places.
      if (identity && identity->new_name.empty()) {
        for (const Distinct* earlier : files_there) {
          if (earlier->identity == identity) {
            entry.same_as = earlier->place;
            break;
          }
        }
        if (!entry.same_as) {
          entry.identity = std::move(identity);
          files_there.push_back(&entry);
        }
      }
    }
    std::optional<size_t> same_as = entry.same_as;
    if (!first && (files == nullptr || entry.identity)) same_as = same_as.value_or(entry.place);
    listed.push_back({std::move(name), same_as});
  }
  return listed;
}

}  // namespace tierlog
