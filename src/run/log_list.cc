// Walking the caller-log list.
#include "run/log_list.h"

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

}  // namespace tierlog
