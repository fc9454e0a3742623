// End-to-end runs of the program: how a run ends and what it leaves in the
// error log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_support.h"

namespace tierlog::testing {
namespace {

using Bodies = std::vector<std::string>;

// One counted call with its minutes.
std::string Call(std::string_view stamp, int level, int minutes) {
  return "*****************************************************************\r\n" +
         std::string(stamp) + " Node 1  JOHN DOE  (2400) (N)  SPRINGFIELD\r\n" +
         "      Caller Security: " + std::to_string(level) + "\r\n" +
         "      Minutes Used: " + std::to_string(minutes) + "\r\n";
}

constexpr std::string_view kSoundConfig =
    "CALLER,1,2,3\r\nREPORT.TXT\r\n@Test board\r\n10 Users\r\n*Members\r\n";

TEST(Driver, MissingConfigurationFileLeavesOneNotFoundLine) {
  ScopedTempDir dir;
  RunResult run = RunTierlogIn(dir.path(), {});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(ErrorLogBodies(dir), (Bodies{" 53  File not found: TIERLOG.CFG"}));
}

TEST(Driver, ConfigurationNameComesFromTheUpperCasedTail) {
  ScopedTempDir dir;
  dir.Write("my.cfg", "caller1\r\nreport.txt\r\n10 Users\r\n*Members\r\n");
  dir.Write("caller1", Call("10-15-91 (19:20)", 10, 25));
  RunResult run = RunTierlogIn(dir.path(), {"my.cfg"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_FALSE(dir.Exists("TIERLOG.ERR")) << dir.Read("TIERLOG.ERR");
  // Names inside the configuration are not upper-cased: the report is
  // created under its name as given.
  EXPECT_TRUE(dir.Exists("report.txt"));
}

TEST(Driver, MissingConfigurationNameIsLoggedUpperCased) {
  ScopedTempDir dir;
  RunTierlogIn(dir.path(), {"none.cfg", "/g"});
  EXPECT_EQ(ErrorLogBodies(dir), (Bodies{" 53  File not found: NONE.CFG"}));
}

TEST(Driver, LevelEntryWithoutDescriptionIsTerminalError5) {
  for (std::string_view config :
       {"CALLER1\r\nREPORT.TXT\r\n10", "CALLER1\r\nREPORT.TXT\r\n10\r\n*Members\r\n"}) {
    SCOPED_TRACE(config);
    ScopedTempDir dir;
    dir.Write("TIERLOG.CFG", config);
    dir.Write("CALLER1", Call("10-15-91 (19:20)", 10, 25));
    RunResult run = RunTierlogIn(dir.path(), {});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(ErrorLogBodies(dir), (Bodies{" 5  Terminal Error "}));
    EXPECT_FALSE(dir.Exists("REPORT.TXT"));
    EXPECT_EQ(run.out, "");  // ended before the first status screen
  }
}

TEST(Driver, MissingLogIsSkippedAndTheOthersRead) {
  ScopedTempDir dir;
  dir.Write("TIERLOG.CFG", kSoundConfig);
  dir.Write("CALLER1", Call("10-15-91 (19:20)", 10, 25));
  dir.Write("CALLER3", Call("10-16-91 (08:05)", 10, 5));
  RunResult run = RunTierlogIn(dir.path(), {});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(ErrorLogBodies(dir), (Bodies{" 53  File not found: CALLER2"}));
  std::string report = dir.Read("REPORT.TXT");
  EXPECT_NE(report.find("10-15-91 (19:20) to 10-16-91 (08:05)"), std::string::npos) << report;
}

TEST(Driver, AllLogsMissingAborts) {
  ScopedTempDir dir;
  dir.Write("TIERLOG.CFG", kSoundConfig);
  RunResult run = RunTierlogIn(dir.path(), {});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(ErrorLogBodies(dir),
            (Bodies{" 53  File not found: CALLER1", " 53  File not found: CALLER2",
                    " 53  File not found: CALLER3", "Aborting - Caller file(s) not found"}));
  EXPECT_FALSE(dir.Exists("REPORT.TXT"));
  EXPECT_NE(run.out.find("*** Aborting -- No caller file(s) processed ***"), std::string::npos)
      << run.out;
}

TEST(Driver, LogsWithoutDatedLinesAbort) {
  ScopedTempDir dir;
  dir.Write("TIERLOG.CFG", "CALLER1\r\nREPORT.TXT\r\n10 Users\r\n*Members\r\n");
  dir.Write("CALLER1", "just text\r\n      Minutes Used: 5\r\n");
  RunTierlogIn(dir.path(), {});
  EXPECT_EQ(ErrorLogBodies(dir), (Bodies{"Aborting - Caller file(s) not found"}));
}

TEST(Driver, EntriesAfterTheLastSubcategoryLogAConfigurationLine) {
  ScopedTempDir dir;
  dir.Write("TIERLOG.CFG", "CALLER1\r\nREPORT.TXT\r\n10 Users\r\n*Members\r\n20 Extra\r\n");
  dir.Write("CALLER1", Call("10-15-91 (19:20)", 10, 25));
  RunResult run = RunTierlogIn(dir.path(), {});
  EXPECT_EQ(ErrorLogBodies(dir), (Bodies{"Configuration Error in: TIERLOG.CFG"}));
  EXPECT_TRUE(dir.Exists("REPORT.TXT"));
  EXPECT_NE(run.out.find("*** Missing last Subcategory Total Definition ***"), std::string::npos)
      << run.out;
}

TEST(Driver, EmptyLogListIsTerminalError52) {
  ScopedTempDir dir;
  dir.Write("TIERLOG.CFG", "\r\nREPORT.TXT\r\n10 Users\r\n*Members\r\n");
  RunTierlogIn(dir.path(), {});
  EXPECT_EQ(ErrorLogBodies(dir), (Bodies{" 52  Terminal Error "}));
}

TEST(Driver, ErrorLogLineReplacesACtrlZMark) {
  ScopedTempDir dir;
  dir.Write("TIERLOG.ERR", "old line\r\n\x1a");
  RunTierlogIn(dir.path(), {});
  std::string log = dir.Read("TIERLOG.ERR");
  ASSERT_EQ(log.substr(0, 10), "old line\r\n");
  EXPECT_EQ(log.find('\x1a'), std::string::npos);
  EXPECT_EQ(log.substr(30), " 53  File not found: TIERLOG.CFG\r\n");
}

TEST(Driver, ErrorLogWithoutMarkIsAppendedTo) {
  ScopedTempDir dir;
  std::string old(300, 'x');
  old[10] = '\x1a';  // not within the last 128 bytes
  dir.Write("TIERLOG.ERR", old);
  RunTierlogIn(dir.path(), {});
  std::string log = dir.Read("TIERLOG.ERR");
  EXPECT_EQ(log.substr(0, 300), old);
  EXPECT_EQ(log.substr(320), " 53  File not found: TIERLOG.CFG\r\n");
}

TEST(Driver, HelpAndVersionOpenNoFile) {
  ScopedTempDir dir;
  RunResult help = RunTierlogIn(dir.path(), {"--help"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_NE(help.out.find("Usage: tierlog"), std::string::npos);
  RunResult version = RunTierlogIn(dir.path(), {"--version"});
  EXPECT_EQ(version.out, "tierlog 3.1\n");
  EXPECT_FALSE(dir.Exists("TIERLOG.ERR"));
}

}  // namespace
}  // namespace tierlog::testing
