#include "run/output_guard.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/memory_file_system.h"

namespace tierlog {
namespace {

using test::MemoryFileSystem;

TEST(OutputGuard, HistoryAndReportMustEachBeAFileOfTheirOwn) {
  struct Case {
    std::string_view what;
    std::string_view log_list, report, history;
    std::map<std::string, std::string, std::less<>> same_file_as;
    OutputClash expected;
  };
  constexpr OutputClash kNone = OutputClash::kNone;
  constexpr OutputClash kReport = OutputClash::kReport;
  constexpr OutputClash kHistory = OutputClash::kHistory;
  const Case kCases[] = {
      {"sound", "CALLER,1,2", "REPORT.TXT", "HIST.DAT", {}, kNone},
      {"no history", "CALLER,1,2", "REPORT.TXT", "", {}, kNone},
      {"one log named twice", "CALLER,1,1", "REPORT.TXT", "HIST.DAT", {}, kNone},
      {"report leads nowhere", "CALLER,1", "", "HIST.DAT", {}, kNone},
      {"report is a log", "CALLER,1,2", "CALLER2", "HIST.DAT", {}, kReport},
      {"report is a log by another name",
       "CALLER,1",
       "caller1",
       "",
       {{"caller1", "CALLER1"}},
       kReport},
      {"report is the single log", "CALLER", "CALLER", "", {}, kReport},
      {"report is the configuration", "CALLER,1", "TIERLOG.CFG", "HIST.DAT", {}, kReport},
      {"report is the error log", "CALLER,1", "TIERLOG.ERR", "", {}, kReport},
      {"both are inputs", "CALLER,1", "CALLER1", "TIERLOG.CFG", {}, kReport},
      {"history is a log", "CALLER,1,2", "REPORT.TXT", "CALLER1", {}, kHistory},
      {"history is the configuration", "CALLER,1", "REPORT.TXT", "TIERLOG.CFG", {}, kHistory},
      {"history is the error log", "CALLER,1", "REPORT.TXT", "TIERLOG.ERR", {}, kHistory},
      {"history is the report", "CALLER,1", "REPORT.TXT", "REPORT.TXT", {}, kHistory},
      {"history is the report by another name",
       "CALLER,1",
       "REPORT.TXT",
       ".\\REPORT.TXT",
       {{".\\REPORT.TXT", "REPORT.TXT"}},
       kHistory},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem files;
    files.same_file_as = c.same_file_as;
    ConfigData config;
    config.log_list = c.log_list;
    config.report_name = c.report;
    config.history_name = c.history;
    EXPECT_EQ(FindOutputClash(&files, "TIERLOG.CFG", "TIERLOG.ERR", config), c.expected);
    EXPECT_EQ(files.opens, 0);
    EXPECT_TRUE(files.files.empty());
  }
}

}  // namespace
}  // namespace tierlog
