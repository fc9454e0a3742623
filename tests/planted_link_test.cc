// Runs of the built program in a directory that every user may write and
// that is sticky (as /tmp), where another user has put a symbolic link under
// the name of the history, the report or TIERLOG.ERR, pointing at a file of
// root's: a run as root ends with error 75 and writes nothing. The user who
// put the link there, and links in ordinary directories, are followed as
// before.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/caller_log.h"
#include "support/required_tools.h"
#include "support/run_binary.h"

namespace tierlog::test {
namespace {

namespace fs = std::filesystem;

// The second log is missing, so that the run writes a line to TIERLOG.ERR
// too.
const std::string kConfig = "CALLER,1,2\r\nREPORT.TXT\r\n&HIST.DAT\r\n10 Users\r\n*Members\r\n";
constexpr std::string_view kTargetBytes = "a file the link points at\r\n";

// The board in `board`, with a link `name` to `target` that user 65534 puts
// there.
void PlantLink(const ScopedTempDir& board, const std::string& name, const std::string& target) {
  board.Write("TIERLOG.CFG", kConfig);
  board.Write("CALLER1", Call("10-15-91 (19:20)", 10, 25));
  CommandOptions quiet;
  quiet.capture = false;
  ASSERT_EQ(RunCommandUnprivilegedIn(board.path(), {"ln", "-s", target, name}, quiet).exit_status,
            0);
  ASSERT_TRUE(fs::is_symlink(board.File(name)));
}

const std::vector<std::string> kLinkedNames = {"HIST.DAT", "REPORT.TXT", "TIERLOG.ERR"};

TEST(PlantedLink, AnotherUsersLinkInAStickySharedDirectoryEndsARootRunWithError75) {
  if (const std::string problem = UnprivilegedRunProblem(); !problem.empty()) {
    TIERLOG_SKIP_WITHOUT(problem);
  }
  for (const std::string& name : kLinkedNames) {
    SCOPED_TRACE(name);
    ScopedTempDir board, roots;
    fs::permissions(board.path(), fs::perms::all | fs::perms::sticky_bit);
    roots.Write("TARGET", kTargetBytes);
    PlantLink(board, name, roots.File("TARGET"));
    if (HasFatalFailure()) return;
    const auto before = DirectoryEntries(board.path());

    ScopedTempDir capture;
    RunResult run = RunTierlogIn(board.path(), {}, capture.path());
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.out, "");  // ended before the first status screen
    const std::string check = name == "HIST.DAT"     ? "history name"
                              : name == "REPORT.TXT" ? "report name"
                                                     : "error log name";
    const std::string why = "checking " + check + " \"" + name + "\": the symbolic link \"" +
                            board.File(name) +
                            "\" belongs to user 65534 (nobody), neither this user nor the owner "
                            "of \"" +
                            board.path() + "\", a sticky directory that every user may write";
    EXPECT_NE(run.err.find("tierlog: error 75 (path/file access error) " + why), std::string::npos)
        << run.err;
    EXPECT_TRUE(run.err.ends_with(name == "TIERLOG.ERR"
                                      ? "; nothing written; could not write TIERLOG.ERR\n"
                                      : "; nothing written; see TIERLOG.ERR\n"))
        << run.err;
    EXPECT_EQ(roots.Read("TARGET"), kTargetBytes);
    auto after = DirectoryEntries(board.path());
    if (name != "TIERLOG.ERR") {
      EXPECT_EQ(ErrorLogBodies(board), (std::vector<std::string>{" 75  Terminal Error "}));
      after.erase("TIERLOG.ERR");
    }
    EXPECT_EQ(after, before);
  }
}

TEST(PlantedLink, LinkIsFollowedByItsOwnerAndInAnOrdinaryDirectory) {
  if (const std::string problem = UnprivilegedRunProblem(); !problem.empty()) {
    TIERLOG_SKIP_WITHOUT(problem);
  }
  for (bool sticky : {true, false}) {
    for (const std::string& name : kLinkedNames) {
      SCOPED_TRACE(name + (sticky ? ", its owner's run in a sticky directory"
                                  : ", root's run in an ordinary directory"));
      ScopedTempDir board, targets;
      fs::permissions(board.path(),
                      sticky ? fs::perms::all | fs::perms::sticky_bit : fs::perms::all);
      // The owner of the link may replace the file it points at.
      fs::permissions(targets.path(), fs::perms::all);
      // An empty history is a new one.
      const std::string old_target = name == "HIST.DAT" ? "" : std::string(kTargetBytes);
      targets.Write("TARGET", old_target);
      fs::permissions(targets.File("TARGET"), fs::perms(0666));
      PlantLink(board, name, targets.File("TARGET"));
      if (HasFatalFailure()) return;

      ScopedTempDir capture;
      fs::permissions(capture.path(), fs::perms::all);
      RunResult run = sticky ? RunTierlogUnprivilegedIn(board.path(), {}, capture.path())
                             : RunTierlogIn(board.path(), {}, capture.path());
      EXPECT_EQ(run.exit_status, 3) << run.err;  // the report, without the missing log
      EXPECT_TRUE(fs::is_symlink(board.File(name)));
      const std::string target = targets.Read("TARGET");
      if (name == "HIST.DAT") {
        EXPECT_EQ(target.size(), 2090u);
      } else if (name == "REPORT.TXT") {
        EXPECT_NE(target.find("Security Level Distribution Report"), std::string::npos);
      } else {
        EXPECT_TRUE(target.starts_with(kTargetBytes));
        EXPECT_NE(target.find(" 53  File not found: CALLER2\r\n"), std::string::npos) << target;
      }
    }
  }
}

}  // namespace
}  // namespace tierlog::test
