// The output guard in runs of the built program: configurations whose
// history or report would be written over a file that the run reads or
// keeps each end with error 55 before anything is written, and every file
// stays as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/caller_log.h"
#include "support/run_binary.h"

namespace tierlog::test {
namespace {

using Bodies = std::vector<std::string>;
namespace fs = std::filesystem;

// Builds a configuration line by line, each ending in CR LF. Config("CALLER,1", "R.TXT",
// "HIST.DAT") gives the lines CALLER,1 then R.TXT then &HIST.DAT then 10 Users then *Members. An
// empty history leaves its & line out altogether, so that such a case names no history at all.
std::string Config(std::string_view log_list, std::string_view report, std::string_view history) {
  std::string text = std::string(log_list) + "\r\n" + std::string(report) + "\r\n";
  if (!history.empty()) text += "&" + std::string(history) + "\r\n";
  return text + "10 Users\r\n*Members\r\n";
}

// The views point at string literals, which outlive the table, while the configuration is a string
// of its own because Config returns a temporary that a view would outlast.
struct Case {
  std::string_view what;
  std::string config;
  // Must match stderr word for word. Whether it contains "error log" also chooses which
  // expectations ExpectRefused applies.
  std::string_view output;  // the check named on stderr
  // Runs once the configuration and CALLER1 are written, so it may link to either. A case that
  // needs no more files keeps this empty default.
  std::function<void(const ScopedTempDir&)> setup = [](const ScopedTempDir&) {};
};

// What stderr says of a run refused with error 55: when the error log is one
// of the two files, first that its line could not go there, then the end
// line.
void ExpectRefusedOnStderr(const RunResult& run, std::string_view output, bool error_log_too) {
  // The end line without its last clause, which depends on whether the error log could take its
  // line.
  const std::string end = "tierlog: error 55 (file already open) checking " + std::string(output) +
                          "; nothing written; ";
  if (!error_log_too) {
    EXPECT_EQ(run.err, end + "see TIERLOG.ERR\n");
    return;
  }
  // The log line itself follows this prefix on the same line of stderr, so that it is not lost
  // when the file may not be touched.
  const std::string unlogged =
      "tierlog: the error log TIERLOG.ERR could not be written (error 55 (file already open)); "
      "its line was: ";
  // Has to stop here on a mismatch: the substr calls below start at the length of the prefix and
  // would throw on a shorter text. It leaves only this function, and the caller goes on with its
  // checks of the files.
  ASSERT_TRUE(run.err.starts_with(unlogged)) << run.err;
  const size_t line_end = run.err.find('\n');
  // On stderr the line ends in a bare newline, so the CR LF of a line in the error log is put back
  // before it is parsed. Only the body is compared, since the time before it differs from run to
  // run.
  EXPECT_EQ(ErrorLogBodies(run.err.substr(unlogged.size(), line_end - unlogged.size()) + "\r\n"),
            (Bodies{" 55  Terminal Error "}));
  // Taken to the end of stderr, so that any further output fails the comparison too.
  EXPECT_EQ(run.err.substr(line_end + 1), end + "could not write TIERLOG.ERR\n");
}

// Runs the case and expects it refused: error 55 appended to the error log
// (to stderr alone when the error log is one of the two files, every byte of
// every file then as it was), nothing on the screen, the check named on
// stderr, every other file as it was.
void ExpectRefused(const Case& c) {
  ScopedTempDir dir;
  dir.Write("TIERLOG.CFG", c.config);
  dir.Write("CALLER1", Call("10-15-91 (19:20)", 10, 25));
  c.setup(dir);
  // Taken after the setup, so that the links, directories and old files it made count among what
  // the run must leave alone.
  std::map<std::string, std::string> before = DirectoryEntries(dir.path());
  std::string old_log = dir.Read("TIERLOG.ERR");
  // True for a report that leads to the error log and for an error log that leads to a caller log
  // alike, since both messages contain the words. In either case a line appended to TIERLOG.ERR
  // could land in a file under guard.
  const bool error_log_too = c.output.find("error log") != std::string_view::npos;

  RunResult run = RunTierlogIn(dir.path(), {});
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.out, "");  // ended before the first status screen
  ExpectRefusedOnStderr(run, c.output, error_log_too);
  std::map<std::string, std::string> after = DirectoryEntries(dir.path());
  if (error_log_too) {
    EXPECT_EQ(after, before);
    return;
  }
  std::string log = dir.Read("TIERLOG.ERR");
  // The error log is the one file that may change here, so it leaves both maps and is checked by
  // itself below. Erasing a name that is not there does nothing, which covers the cases that start
  // without a log.
  after.erase("TIERLOG.ERR");
  before.erase("TIERLOG.ERR");
  EXPECT_EQ(after, before);
  // A line begins with 20 characters of time, as in "01-01-2026 00:00:00 ": 10 for the date, 8 for
  // the time and two spaces. The size check keeps the substr below from throwing on a log that is
  // too short.
  ASSERT_TRUE(log.starts_with(old_log) && log.size() >= old_log.size() + 20) << log;
  // Reaches to the end of the file, so exactly one line may have been added after the old bytes.
  EXPECT_EQ(log.substr(old_log.size() + 20), " 55  Terminal Error \r\n");
}

// When two names lead to one file, the message blames one by its role, whichever of them is the
// link: the history before the report, the report before the error log, and the error log before
// the inputs. A caller log is blamed only where it meets the lock file.
TEST(OutputGuardEndToEnd, OutputOverAnInputEndsWithError55AndTouchesNothing) {
  // The returned function runs long after this call is over, so it captures both names by value.
  // The target is relative and therefore resolves inside the case's own directory.
  auto link = [](std::string_view target, std::string_view name) {
    return [=](const ScopedTempDir& d) { fs::create_symlink(target, d.File(name)); };
  };
  // Gives the error log earlier bytes, so that a line appended to it or a truncation would show in
  // the comparison of the directory.
  auto old_error_log = [](const ScopedTempDir& d) {
    d.Write("TIERLOG.ERR", "01-01-2026 00:00:00 an earlier line\r\n");
  };
  auto old_report = [](const ScopedTempDir& d) { d.Write("REPORT.TXT", "an old report\r\n"); };
  // In the log list, "CALLER,1,2" stands for CALLER1 and CALLER2. Only CALLER1 is written for
  // every case, so CALLER2 is a log that is not there yet unless the setup makes it. Some setups
  // refer to old_report by reference, which holds because the cases run before this test returns.
  const Case kCases[] = {
      {"report is a caller log", Config("CALLER,1", "CALLER1", ""),
       "report name \"CALLER1\": it leads to the same file as caller log \"CALLER1\""},
      {"report is a caller log in other case", Config("CALLER,1", "caller1", "HIST.DAT"),
       "report name \"caller1\": it leads to the same file as caller log \"CALLER1\""},
      {"report is a caller log by a path", Config("CALLER,1", ".\\SUB\\..\\CALLER1", ""),
       "report name \".\\SUB\\..\\CALLER1\": it leads to the same file as caller log \"CALLER1\"",
       [](const ScopedTempDir& d) { fs::create_directory(d.File("SUB")); }},
      {"report is a caller log not there yet", Config("CALLER,1,2", "CALLER2", ""),
       "report name \"CALLER2\": it leads to the same file as caller log \"CALLER2\""},
      {"report is the only caller log", Config("CALLER1", "CALLER1", ""),
       "report name \"CALLER1\": it leads to the same file as caller log \"CALLER1\""},
      {"report is the configuration", Config("CALLER,1", "TIERLOG.CFG", ""),
       "report name \"TIERLOG.CFG\": it leads to the same file as the configuration file "
       "\"TIERLOG.CFG\""},
      {"report is the configuration in other case", Config("CALLER,1", "tierlog.cfg", ""),
       "report name \"tierlog.cfg\": it leads to the same file as the configuration file "
       "\"TIERLOG.CFG\""},
      {"report is the error log", Config("CALLER,1", "TIERLOG.ERR", ""),
       "report name \"TIERLOG.ERR\": it leads to the same file as the error log \"TIERLOG.ERR\""},
      {"report is the error log in other case", Config("CALLER,1", "tierlog.err", ""),
       "report name \"tierlog.err\": it leads to the same file as the error log \"TIERLOG.ERR\"",
       old_error_log},
      {"history is a caller log", Config("CALLER,1", "REPORT.TXT", "CALLER1"),
       "history name \"CALLER1\": it leads to the same file as caller log \"CALLER1\""},
      {"history is a caller log in other case", Config("CALLER,1", "REPORT.TXT", "caller1"),
       "history name \"caller1\": it leads to the same file as caller log \"CALLER1\""},
      {"history is a caller log through a link", Config("CALLER,1", "REPORT.TXT", "HIST.LNK"),
       "history name \"HIST.LNK\": it leads to the same file as caller log \"CALLER1\"",
       link("CALLER1", "HIST.LNK")},
      {"history is the configuration", Config("CALLER,1", "REPORT.TXT", "tierlog.cfg"),
       "history name \"tierlog.cfg\": it leads to the same file as the configuration file "
       "\"TIERLOG.CFG\""},
      {"history is the error log", Config("CALLER,1", "REPORT.TXT", "TIERLOG.ERR"),
       "history name \"TIERLOG.ERR\": it leads to the same file as the error log \"TIERLOG.ERR\"",
       old_error_log},
      {"history is the report, neither there yet",
       Config("CALLER,1", "REPORT.TXT", ".\\report.txt"),
       "history name \".\\report.txt\": it leads to the same file as the report \"REPORT.TXT\""},
      {"history is the report", Config("CALLER,1", "REPORT.TXT", "REPORT.TXT"),
       "history name \"REPORT.TXT\": it leads to the same file as the report \"REPORT.TXT\"",
       old_report},
      {"history is the report through a link", Config("CALLER,1", "REPORT.TXT", "HIST.LNK"),
       "history name \"HIST.LNK\": it leads to the same file as the report \"REPORT.TXT\"",
       [&](const ScopedTempDir& d) {
         // The report is written first, so this link leads to an existing file; links to missing
         // files have a test of their own below.
         old_report(d);
         fs::create_symlink("REPORT.TXT", d.File("HIST.LNK"));
       }},
      // The error log is a file of its own too.
      {"error log links to the report", Config("CALLER,1", "REPORT.TXT", ""),
       "report name \"REPORT.TXT\": it leads to the same file as the error log \"TIERLOG.ERR\"",
       [&](const ScopedTempDir& d) {
         old_report(d);
         fs::create_symlink("REPORT.TXT", d.File("TIERLOG.ERR"));
       }},
      {"error log links to the history", Config("CALLER,1", "REPORT.TXT", "HIST.DAT"),
       "history name \"HIST.DAT\": it leads to the same file as the error log \"TIERLOG.ERR\"",
       [](const ScopedTempDir& d) {
         // The size that planted_link_test.cc expects of a history after a run.
         d.Write("HIST.DAT", std::string(2090, '\0'));
         fs::create_symlink("HIST.DAT", d.File("TIERLOG.ERR"));
       }},
      {"error log links to a caller log not there yet", Config("CALLER,1,2", "REPORT.TXT", ""),
       "error log name \"TIERLOG.ERR\": it leads to the same file as caller log \"CALLER2\"",
       link("CALLER2", "TIERLOG.ERR")},
      {"error log is a hard link to a caller log", Config("CALLER,1", "REPORT.TXT", ""),
       "error log name \"TIERLOG.ERR\": it leads to the same file as caller log \"CALLER1\"",
       [](const ScopedTempDir& d) {
         // Neither name is a symbolic link here, so following links cannot show that they are one
         // file; only the identity of the file can. CALLER1 must exist already, or making the hard
         // link throws.
         fs::create_hard_link(d.File("CALLER1"), d.File("TIERLOG.ERR"));
       }},
      {"error log links to the configuration", Config("CALLER,1", "REPORT.TXT", ""),
       "error log name \"TIERLOG.ERR\": it leads to the same file as the configuration file "
       "\"TIERLOG.CFG\"",
       link("TIERLOG.CFG", "TIERLOG.ERR")},
      // A file named like the lock file of the directory where the run takes
      // its lock would take the lock's place, or be locked.
      {"report is the lock file", Config("CALLER,1", "tierlog.lck", "HIST.DAT"),
       "report name \"tierlog.lck\": it leads to the same file as the lock file \"TIERLOG.LCK\" of "
       "the runs that replace files there"},
      {"history is the lock file beside the report",
       Config("CALLER,1", "OUT\\R.TXT", "OUT\\TIERLOG.LCK"),
       "history name \"OUT\\TIERLOG.LCK\": it leads to the same file as the lock file "
       "\"OUT/TIERLOG.LCK\" of the runs that replace files there",
       [](const ScopedTempDir& d) { fs::create_directory(d.File("OUT")); }},
      {"caller log is the lock file", Config("CALLER,1,2", "REPORT.TXT", ""),
       "caller log name \"CALLER2\": it leads to the same file as the lock file \"TIERLOG.LCK\" of "
       "the runs that replace files there",
       link("TIERLOG.LCK", "CALLER2")},
  };
  // A failed ASSERT inside ExpectRefused ends that case only, and the trace tells which one it
  // was.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ExpectRefused(c);
  }
}

// A link to a file not there yet leads where the open of its name would
// create that file: it is that file, and every one of these is refused
// before anything is made through the link.
TEST(OutputGuardEndToEnd, LinkToAFileNotThereYetIsThatFile) {
  struct LinkCase {
    std::string_view what;
    std::string config;
    // The loop makes `link` point at `target`, and no target exists as a file when the run starts.
    std::string_view link, target;
    std::string_view output;  // the check named on stderr
  };
  // The blame follows the role here too: a report that links to the history is reported under the
  // history's name, and an error log that links to the report under the report's.
  const LinkCase kCases[] = {
      {"report links to the error log", Config("CALLER,1", "R.TXT", ""), "R.TXT", "TIERLOG.ERR",
       "report name \"R.TXT\": it leads to the same file as the error log \"TIERLOG.ERR\""},
      {"report links to the history", Config("CALLER,1", "R.TXT", "HIST.DAT"), "R.TXT", "HIST.DAT",
       "history name \"HIST.DAT\": it leads to the same file as the report \"R.TXT\""},
      {"report links to a missing caller log", Config("CALLER,1,2", "R.TXT", ""), "R.TXT",
       "CALLER2", "report name \"R.TXT\": it leads to the same file as caller log \"CALLER2\""},
      {"history links to the report", Config("CALLER,1", "REPORT.TXT", "H.LNK"), "H.LNK",
       "REPORT.TXT",
       "history name \"H.LNK\": it leads to the same file as the report \"REPORT.TXT\""},
      {"history links to a missing caller log", Config("CALLER,1,2", "REPORT.TXT", "H.LNK"),
       "H.LNK", "CALLER2",
       "history name \"H.LNK\": it leads to the same file as caller log \"CALLER2\""},
      {"history links to the error log", Config("CALLER,1", "REPORT.TXT", "H.LNK"), "H.LNK",
       "TIERLOG.ERR",
       "history name \"H.LNK\": it leads to the same file as the error log \"TIERLOG.ERR\""},
      {"report links through a chain to the error log", Config("CALLER,1", "R.TXT", ""), "R.TXT",
       "CHAIN",
       "report name \"R.TXT\": it leads to the same file as the error log \"TIERLOG.ERR\""},
      {"error log links to the report", Config("CALLER,1", "R.TXT", ""), "TIERLOG.ERR", "R.TXT",
       "report name \"R.TXT\": it leads to the same file as the error log \"TIERLOG.ERR\""},
      {"report links to the lock file", Config("CALLER,1", "R.TXT", ""), "R.TXT", "TIERLOG.LCK",
       "report name \"R.TXT\": it leads to the same file as the lock file \"TIERLOG.LCK\" of the "
       "runs "
       "that replace files there"},
  };
  for (const LinkCase& c : kCases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    dir.Write("TIERLOG.CFG", c.config);
    dir.Write("CALLER1", Call("10-15-91 (19:20)", 10, 25));
    fs::create_symlink(c.target, dir.File(c.link));
    // Makes two steps, R.TXT to CHAIN to TIERLOG.ERR, with no file at the end. A check that
    // followed one link only would stop at CHAIN and miss the error log.
    if (c.target == "CHAIN") fs::create_symlink("TIERLOG.ERR", dir.File("CHAIN"));
    const std::map<std::string, std::string> before = DirectoryEntries(dir.path());
    const bool error_log_too = c.output.find("error log") != std::string_view::npos;

    RunResult run = RunTierlogIn(dir.path(), {});
    EXPECT_EQ(run.exit_status, 2);
    ExpectRefusedOnStderr(run, c.output, error_log_too);
    // The link still leads to nothing, and nothing else is made.
    std::map<std::string, std::string> after = DirectoryEntries(dir.path());
    // With the error log out of the conflict, the run creates it with a single line. Otherwise the
    // comparison below also demands that no TIERLOG.ERR was created, or that it is still only the
    // link.
    if (!error_log_too) {
      EXPECT_EQ(ErrorLogBodies(dir), (Bodies{" 55  Terminal Error "}));
      // Erased from one side only, because no case that gets here has an error log before the run.
      after.erase("TIERLOG.ERR");
    }
    EXPECT_EQ(after, before);
  }
}

// The counterpart to the refusals: names are judged by the file they lead to, so a report
// OUT\CALLER1 does not clash with the log CALLER1, nor does a history CALLER1.HST. A guard that
// compared last components alone would fail here.
TEST(OutputGuardEndToEnd, NamesThatOnlyLookAlikeAreAllowed) {
  const Case kCases[] = {
      {"a caller log's name in another directory",
       Config("CALLER,1", "OUT\\CALLER1", "CALLER1.HST"), "",
       [](const ScopedTempDir& d) { fs::create_directory(d.File("OUT")); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    dir.Write("TIERLOG.CFG", c.config);
    dir.Write("CALLER1", Call("10-15-91 (19:20)", 10, 25));
    // Makes OUT before the run, since the report is to be written there.
    c.setup(dir);
    RunResult run = RunTierlogIn(dir.path(), {});
    EXPECT_EQ(run.exit_status, 0);
    // A refusal or a missing log would have left a line here; if the file exists, its text goes
    // into the failure message.
    EXPECT_FALSE(dir.Exists("TIERLOG.ERR")) << dir.Read("TIERLOG.ERR");
    // Shows that the report went to the other directory and not over the log of the same name.
    EXPECT_EQ(dir.Read("CALLER1"), Call("10-15-91 (19:20)", 10, 25));
  }
}

}  // namespace
}  // namespace tierlog::test
