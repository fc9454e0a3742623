// Walking the caller-log list: one file name, or a base name followed by
// comma-separated suffix items of which only the first character counts
// ("C:\PCB\CALLER,1,2" names CALLER1 and CALLER2, never CALLER itself).
#pragma once

#include <string>
#include <string_view>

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

}  // namespace tierlog
