/*
 * Runs FindOutputClash over a table of configurations and checks which output clashes, with what
 * kind of file and under what name. Each case starts from an empty in-memory environment, adds the
 * files and links it asks for, fills the three names of the configuration and makes one call.
 * Afterwards the calls and changes recorded by the environment are examined as well, so a case
 * fails if the check opens or alters a file, even when its answer is right.
 */
#include "run/output_guard.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/memory_environment.h"

namespace tierlog {
namespace {

using test::MemoryEnvironment;

TEST(OutputGuard, HistoryAndReportMustEachBeAFileOfTheirOwn) {
  struct Case {
    std::string_view what;
    // The log list follows the list syntax: CALLER,1 names CALLER1, while a list without a comma
    // is one name as it stands, which is how a row makes HIST.LDG or TIERLOG.LCK a caller log.
    std::string_view log_list, report, history;
    // Names made second names of existing files (links), by the file they
    // name. Otherwise no file exists: each name leads to the file it would
    // create, known by its directory and its name without regard to case.
    std::map<std::string, std::string> links;
    ClashingOutput output;
    // Compared just for rows that expect a clash. The others fill in kConfiguration, the value a
    // default OutputClash holds, and it means nothing there.
    ClashedFile with;
    // The spelling expected is that of the file run into, not of the output: a report named
    // caller1 gives CALLER1. For a lock file it is the file system's own spelling, so tierlog.lck
    // gives TIERLOG.LCK.
    std::string_view with_name;
  };
  constexpr ClashingOutput kNone = ClashingOutput::kNone;
  // ClashedFile has enumerators kReport and kHistory too, so rows that expect one of those as the
  // other file must spell it in full.
  constexpr ClashingOutput kReport = ClashingOutput::kReport;
  constexpr ClashingOutput kHistory = ClashingOutput::kHistory;
  constexpr ClashedFile kConfiguration = ClashedFile::kConfiguration;
  constexpr ClashedFile kErrorLog = ClashedFile::kErrorLog;
  constexpr ClashedFile kCallerLog = ClashedFile::kCallerLog;
  // Where a row holds two clashes, the expected one is the first in the order of the check:
  // report, history, ledger, error log, caller logs. With CALLER1 as the report and TIERLOG.CFG as
  // the history, the report's clash is the answer. A history named HIST.LDG passes its own
  // comparisons and is caught one step later, when the ledger name made from it is the same.
  const Case kCases[] = {
      {"sound", "CALLER,1,2", "REPORT.TXT", "HIST.DAT", {}, kNone, kConfiguration, ""},
      {"no history", "CALLER,1,2", "REPORT.TXT", "", {}, kNone, kConfiguration, ""},
      {"one log named twice",
       "CALLER,1,1",
       "REPORT.TXT",
       "HIST.DAT",
       {},
       kNone,
       kConfiguration,
       ""},
      {"report leads nowhere", "CALLER,1", "", "HIST.DAT", {}, kNone, kConfiguration, ""},
      {"report is a log", "CALLER,1,2", "CALLER2", "HIST.DAT", {}, kReport, kCallerLog, "CALLER2"},
      {"report is a log by another case",
       "CALLER,1",
       "caller1",
       "",
       {},
       kReport,
       kCallerLog,
       "CALLER1"},
      {"report is a log by a link",
       "CALLER,1",
       "BULLETIN.TXT",
       "",
       {{"BULLETIN.TXT", "CALLER1"}},
       kReport,
       kCallerLog,
       "CALLER1"},
      {"history is the configuration by a link",
       "CALLER,1",
       "REPORT.TXT",
       "OLD\\HIST.DAT",
       {{"OLD/HIST.DAT", "TIERLOG.CFG"}},
       kHistory,
       kConfiguration,
       "TIERLOG.CFG"},
      {"report is the single log", "CALLER", "CALLER", "", {}, kReport, kCallerLog, "CALLER"},
      {"report is the configuration",
       "CALLER,1",
       "TIERLOG.CFG",
       "HIST.DAT",
       {},
       kReport,
       kConfiguration,
       "TIERLOG.CFG"},
      {"report is the error log",
       "CALLER,1",
       "TIERLOG.ERR",
       "",
       {},
       kReport,
       kErrorLog,
       "TIERLOG.ERR"},
      {"both are inputs", "CALLER,1", "CALLER1", "TIERLOG.CFG", {}, kReport, kCallerLog, "CALLER1"},
      {"history is a log",
       "CALLER,1,2",
       "REPORT.TXT",
       "CALLER1",
       {},
       kHistory,
       kCallerLog,
       "CALLER1"},
      {"history is the configuration",
       "CALLER,1",
       "REPORT.TXT",
       "TIERLOG.CFG",
       {},
       kHistory,
       kConfiguration,
       "TIERLOG.CFG"},
      {"history is the error log",
       "CALLER,1",
       "REPORT.TXT",
       "TIERLOG.ERR",
       {},
       kHistory,
       kErrorLog,
       "TIERLOG.ERR"},
      {"history is the report",
       "CALLER,1",
       "REPORT.TXT",
       "REPORT.TXT",
       {},
       kHistory,
       ClashedFile::kReport,
       "REPORT.TXT"},
      {"history is the report by another name",
       "CALLER,1",
       "REPORT.TXT",
       ".\\REPORT.TXT",
       {},
       kHistory,
       ClashedFile::kReport,
       "REPORT.TXT"},
      // The error log is a file of its own too.
      {"error log is a caller log",
       "CALLER,1,2",
       "REPORT.TXT",
       "HIST.DAT",
       {{"TIERLOG.ERR", "CALLER2"}},
       ClashingOutput::kErrorLog,
       kCallerLog,
       "CALLER2"},
      {"error log is the configuration",
       "CALLER,1",
       "REPORT.TXT",
       "",
       {{"TIERLOG.ERR", "TIERLOG.CFG"}},
       ClashingOutput::kErrorLog,
       kConfiguration,
       "TIERLOG.CFG"},
      {"error log is the report: the report is named",
       "CALLER,1",
       "REPORT.TXT",
       "",
       {{"TIERLOG.ERR", "REPORT.TXT"}},
       kReport,
       kErrorLog,
       "TIERLOG.ERR"},
      // The history's ledger, its name the history's with LDG for its
      // extension, neither.
      {"ledger is the history",
       "CALLER,1",
       "REPORT.TXT",
       "HIST.LDG",
       {},
       ClashingOutput::kLedger,
       ClashedFile::kHistory,
       "HIST.LDG"},
      {"ledger is the report",
       "CALLER,1",
       "hist.ldg",
       "HIST.DAT",
       {},
       ClashingOutput::kLedger,
       ClashedFile::kReport,
       "hist.ldg"},
      {"ledger is the single log",
       "HIST.LDG",
       "REPORT.TXT",
       "HIST.DAT",
       {},
       ClashingOutput::kLedger,
       kCallerLog,
       "HIST.LDG"},
      {"ledger is the configuration by a link",
       "CALLER,1",
       "REPORT.TXT",
       "HIST.DAT",
       {{"HIST.LDG", "TIERLOG.CFG"}},
       ClashingOutput::kLedger,
       kConfiguration,
       "TIERLOG.CFG"},
      {"ledger is the error log by a link",
       "CALLER,1",
       "REPORT.TXT",
       "HIST",
       {{"HIST.LDG", "TIERLOG.ERR"}},
       ClashingOutput::kLedger,
       kErrorLog,
       "TIERLOG.ERR"},
      // Nor may a file of the run be the lock file beside the outputs.
      {"report is the lock file",
       "CALLER,1",
       "tierlog.lck",
       "HIST.DAT",
       {},
       kReport,
       ClashedFile::kLockFile,
       "TIERLOG.LCK"},
      {"a caller log is the lock file",
       "TIERLOG.LCK",
       "REPORT.TXT",
       "",
       {},
       ClashingOutput::kCallerLog,
       ClashedFile::kLockFile,
       "TIERLOG.LCK"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    MemoryEnvironment env;
    // The target is created before the link, so that the link has an existing file to be a second
    // name of.
    for (const auto& [link, file] : c.links) {
      env.SetFile(file, "");
      env.native.AddLink(link, file);
    }
    env.native.MarkLasting();
    ConfigData config;
    config.log_list = c.log_list;
    config.report_name = c.report;
    // An empty history takes both the history and its ledger out of the check. An empty report is
    // still looked up, and the row that has one beside a history expects no clash from it.
    config.history_name = c.history;
    // These two names are the same in each row, so the error log can meet the configuration file
    // just by way of a link.
    OutputClash clash = FindOutputClash(env.Files(), "TIERLOG.CFG", "TIERLOG.ERR", config);
    EXPECT_EQ(clash.output, c.output);
    if (c.output != kNone) {
      EXPECT_EQ(clash.with, c.with);
      EXPECT_EQ(clash.with_name, c.with_name);
    }
    // Names looked up, and the outputs' places planned (for their lock
    // files): nothing opened.
    for (const std::string& call : env.native.calls) EXPECT_TRUE(call.starts_with("plan ")) << call;
    EXPECT_EQ(env.native.changes.size(), 0u);
  }
}

}  // namespace
}  // namespace tierlog
