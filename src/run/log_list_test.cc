/*
 * Checks how a caller-log list becomes names, and how names of one file are paired. The first test
 * walks list text with no disk at all. The second gives ListCallerLogs a fresh in-memory disk for
 * each case and compares the same_as places, then tries DistinctLogNames, which needs no disk.
 */
#include "run/log_list.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/memory_environment.h"

namespace tierlog {
namespace {

// An empty list still gives one name, the empty string, because Next hands out the base before it
// looks for a further comma.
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
  // Tracing CALLER,1,,2: the rest after the first comma is "1,,2", then ",2", then "2", and the
  // first character of each makes a name.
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

TEST(LogList, EachFileIsReadOnceAtItsFirstPlace) {
  // The places each name's file was read at before: none for a file's first
  // name.
  using Places = std::vector<std::optional<size_t>>;
  constexpr std::nullopt_t kRead = std::nullopt;
  struct Case {
    std::string_view what;
    std::string_view list;
    std::map<std::string, std::string> links;  // second names of CALLER1 to CALLER3
    Places same_as;
  };
  const Case kCases[] = {
      {"three files", "CALLER,1,2,3", {}, {kRead, kRead, kRead}},
      {"a name again", "CALLER,1,2,1,1", {}, {kRead, kRead, 0, 0}},
      {"a second name", "CALLER,4,2,1", {{"CALLER4", "CALLER1"}}, {kRead, kRead, 0}},
      {"a second name again", "CALLER,1,4,4", {{"CALLER4", "CALLER1"}}, {kRead, 0, 0}},
      {"two second names",
       "CALLER,4,5",
       {{"CALLER4", "CALLER1"}, {"CALLER5", "CALLER1"}},
       {kRead, 0}},
      // Looked for at each place, as it would be read there if it came.
      {"a name not there", "CALLER,9,1,9", {}, {kRead, kRead, kRead}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    test::MemoryEnvironment env;
    // CALLER4 and CALLER5 exist just where a case links them; CALLER9 is never made, so it has no
    // earlier place even when repeated.
    for (std::string_view log : {"CALLER1", "CALLER2", "CALLER3"}) env.SetFile(log, "calls");
    for (const auto& [link, file] : c.links) env.native.AddLink(link, file);
    Places same_as;
    for (const ListedLog& log : ListCallerLogs(c.list, env.Files())) same_as.push_back(log.same_as);
    EXPECT_EQ(same_as, c.same_as);
  }
  // Without a file system, spelling alone decides: the list expands to CALLER1, CALLER1, CALLER2,
  // CALLER1, and the second and fourth are dropped.
  EXPECT_EQ(DistinctLogNames("CALLER,10,11,2,1"), (std::vector<std::string>{"CALLER1", "CALLER2"}));
}

}  // namespace
}  // namespace tierlog
