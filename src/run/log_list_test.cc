/*
 * Checks how a caller-log list expands by draining a fresh walker for each table row and comparing
 * whole vectors, so that the order, number and spelling of the names all count.
 */
#include "run/log_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tierlog {
namespace {

std::vector<std::string> Names(std::string_view list) {
  LogListWalker walker(list);
  std::vector<std::string> names;
  std::string name;
  while (walker.Next(&name)) names.push_back(name);
  return names;
}

TEST(LogList, Expansion) {
  using N = std::vector<std::string>;
  struct Case {
    std::string_view list;
    N expected;
  };
  // In "CALLER,1,,2" the step past the first comma leaves ",2", whose first character is itself a
  // comma, hence "CALLER,". An empty list still yields one name, the empty one.
  const Case kCases[] = {
      {"C:\\PCB\\CALLER", {"C:\\PCB\\CALLER"}},
      {"C:\\PCB\\CALLER,1,2,3", {"C:\\PCB\\CALLER1", "C:\\PCB\\CALLER2", "C:\\PCB\\CALLER3"}},
      {"C:\\PCB\\CALLER,", {"C:\\PCB\\CALLER"}},
      {"CALLER,10,11", {"CALLER1", "CALLER1"}},
      {"C:\\PCB\\CALLER, 1", {"C:\\PCB\\CALLER "}},
      {"CALLER,1,,2", {"CALLER1", "CALLER,", "CALLER2"}},  // the suffix is whatever follows
      {",1", {"1"}},
      {"", {""}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.list);
    EXPECT_EQ(Names(c.list), c.expected);
  }
}

}  // namespace
}  // namespace tierlog
