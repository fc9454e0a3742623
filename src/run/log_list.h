// Walking the caller-log list: one file name, or a base name followed by
// comma-separated suffix items of which only the first character counts
// ("C:\PCB\CALLER,1,2" names CALLER1 and CALLER2, never CALLER itself).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_system.h"

namespace tierlog {

class LogListWalker {
 public:
  explicit LogListWalker(std::string_view log_list);

  // The next caller-log name into *name; false when the list is exhausted.
  bool Next(std::string* name);

 private:
  std::string_view list_base_;
  std::string_view list_rest_;
  bool single_ = false;  // no comma: the list is one name
  bool started_ = false;
};

// The names of a caller-log list, each once, in the order of their first
// place in it.
std::vector<std::string> DistinctLogNames(std::string_view log_list);

// A name of the caller-log list, in list order.
struct ListedLog {
  std::string name;
  // The place in the list of an earlier name that leads to the same file:
  // the same name again (CALLER,1,1), or another one that reaches that file
  // (a link, a hard link, another case or path form). Such a name is not
  // read: each file is read once per run, at its first place.
  std::optional<size_t> same_as;
};

// Every name of `log_list`, each with the earlier name of the same file.
// Files are told apart as the check of the run's outputs tells them
// (FileSystem::IdentifyFile). Only a file that is there is one: a name that
// leads to none is looked for again at each of its places, as it would be
// read if it were there. Opens nothing.
std::vector<ListedLog> ListCallerLogs(std::string_view log_list, FileSystem* files);

}  // namespace tierlog
