#include "run/output_guard.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "analysis/memory_file_system.h"
#include "common/error.h"

namespace tierlog {
namespace {

TEST(OutputGuard, HistoryAndReportMustEachBeAFileOfTheirOwn) {
  struct Case {
    std::string_view what;
    std::string_view log_list, report, history;
    std::map<std::string, std::string, std::less<>> same_file_as;
    bool refused;
  };
  const Case kCases[] = {
      {"sound", "CALLER,1,2", "REPORT.TXT", "HIST.DAT", {}, false},
      {"no history", "CALLER,1,2", "REPORT.TXT", "", {}, false},
      {"one log named twice", "CALLER,1,1", "REPORT.TXT", "HIST.DAT", {}, false},
      {"report leads nowhere", "CALLER,1", "", "HIST.DAT", {}, false},
      {"report is a log", "CALLER,1,2", "CALLER2", "HIST.DAT", {}, true},
      {"report is a log by another name",
       "CALLER,1",
       "caller1",
       "",
       {{"caller1", "CALLER1"}},
       true},
      {"report is the single log", "CALLER", "CALLER", "", {}, true},
      {"report is the configuration", "CALLER,1", "TIERLOG.CFG", "HIST.DAT", {}, true},
      {"report is the error log", "CALLER,1", "TIERLOG.ERR", "", {}, true},
      {"history is a log", "CALLER,1,2", "REPORT.TXT", "CALLER1", {}, true},
      {"history is the configuration", "CALLER,1", "REPORT.TXT", "TIERLOG.CFG", {}, true},
      {"history is the error log", "CALLER,1", "REPORT.TXT", "TIERLOG.ERR", {}, true},
      {"history is the report", "CALLER,1", "REPORT.TXT", "REPORT.TXT", {}, true},
      {"history is the report by another name",
       "CALLER,1",
       "REPORT.TXT",
       ".\\REPORT.TXT",
       {{".\\REPORT.TXT", "REPORT.TXT"}},
       true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem files;
    files.same_file_as = c.same_file_as;
    ConfigData config;
    config.log_list = c.log_list;
    config.report_name = c.report;
    config.history_name = c.history;
    int raised = 0;
    try {
      CheckOutputsAreOwnFiles(&files, "TIERLOG.CFG", "TIERLOG.ERR", config);
    } catch (const Error& error) {
      raised = error.number();
    }
    EXPECT_EQ(raised, c.refused ? 55 : 0);
    EXPECT_EQ(files.opens, 0);
    EXPECT_TRUE(files.files.empty());
  }
}

}  // namespace
}  // namespace tierlog
