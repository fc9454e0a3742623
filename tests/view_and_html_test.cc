// End-to-end runs of "tierlog --view" and "tierlog --html" with stdout not a
// terminal: the plain text and the page of a display file, the names they
// open and how they fail.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/run_binary.h"

namespace tierlog::test {
namespace {

// Every file below `dir` with its bytes.
std::map<std::string, std::string> Snapshot(const ScopedTempDir& dir) {
  // Keys are paths relative to the directory, so two snapshots compare equal only if no entry was
  // added, removed, renamed or rewritten. Directories get a marker in place of bytes, which makes
  // even a new empty one show up.
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    std::string name = std::filesystem::relative(entry.path(), dir.path()).string();
    files[name] = entry.is_regular_file() ? dir.Read(name) : "(directory)";
  }
  return files;
}

// The rows a caller sees for a report written with /G, worked out the plain
// way: its codes and macros taken out, "@WAIT@" a "-- more --" row (in the
// report it stands at the start of a line, before "@CLS@" or at the end).
std::string RowsWithoutCodes(std::string_view report) {
  std::string rows;
  size_t i = 0;
  // The cast is needed because isxdigit is undefined for negative values, which a plain char above
  // 127 can be.
  auto is_hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  while (i < report.size()) {
    std::string_view rest = report.substr(i);
    // The size test must come first, since rest[2] and rest[3] are read next. "@X" without two hex
    // digits falls through to the last branch and stays as text. For example "@X0EHi\r\n" becomes
    // "Hi\n": four characters skipped, two copied, the line end shortened.
    if (rest.size() >= 4 && rest.starts_with("@X") && is_hex(rest[2]) && is_hex(rest[3])) {
      i += 4;
    } else if (rest.starts_with("@CLS@") || rest.starts_with("@PON@")) {
      i += 5;
    } else if (rest.starts_with("@POFF@")) {
      i += 6;
    } else if (rest.starts_with("@WAIT@")) {
      // The added row brings its own line end but none before it, which is right only while the
      // code stands at the start of a line.
      rows += "-- more --\n";
      i += 6;
    } else if (rest.starts_with("\r\n")) {
      rows += '\n';
      i += 2;
    } else {
      // Consuming one character here guarantees that the loop advances whatever the input; a lone
      // "\r" or "\n" is also copied unchanged.
      rows += report[i++];
    }
  }
  return rows;
}

TEST(ViewAndHtml, SampleColourReport) {
  ScopedTempDir dir;
  WriteSampleColourReport(dir);
  const std::string report = dir.Read("SECURITY.RPT");
  // Taken after the report is written and before the first run, so the comparison at the end
  // covers both runs.
  const std::map<std::string, std::string> before = Snapshot(dir);

  RunResult view = RunTierlogIn(dir.path(), {"--view", "SECURITY.RPT"});
  EXPECT_EQ(view.exit_status, 0);
  EXPECT_EQ(view.err, "");
  EXPECT_EQ(view.out, RowsWithoutCodes(report));
  // Not implied by the comparison above: an escape byte in the report itself would be copied into
  // the expected rows too.
  EXPECT_EQ(view.out.find('\x1b'), std::string::npos);

  RunResult html = RunTierlogIn(dir.path(), {"--html", "SECURITY.RPT"});
  EXPECT_EQ(html.exit_status, 0);
  EXPECT_EQ(html.err, "");
  EXPECT_TRUE(html.out.starts_with("<!DOCTYPE html>\n"));
  EXPECT_NE(html.out.find("<title>Lakeside Connection BBS - Calls by Security Level</title>"),
            std::string::npos);
  // The blanks before the closing tag are part of the check: padding inside a coloured run must
  // survive in the page.
  EXPECT_NE(html.out.find("<span class=\"f14\">Distribution of Calls - Time               </span>"),
            std::string::npos);

  EXPECT_EQ(Snapshot(dir), before);
}

TEST(ViewAndHtml, NamesAreFoundAsTyped) {
  ScopedTempDir dir;
  // These two names differ only in case, so the test needs a file system that keeps them apart;
  // otherwise the second write would replace the first.
  dir.Write("mixed.Rpt", "exact name");
  dir.Write("MIXED.RPT", "upper-case name");
  dir.Write("Bulletins/blt1", "found without regard to case");
  struct Case {
    std::string name;
    std::string shown;
  };
  // An exact name wins over other matches. "mixed.rpt" has none, and "M" (0x4D) sorts before "m"
  // (0x6D), so MIXED.RPT is shown. The last case needs both the backslash taken as a separator and
  // the directory name matched without regard to case. The files have no final line end, yet the
  // output does.
  const Case cases[] = {
      {"mixed.Rpt", "exact name\n"},
      {"MIXED.RPT", "upper-case name\n"},
      {"mixed.rpt", "upper-case name\n"},  // the first match in byte order
      {"BULLETINS\\BLT1", "found without regard to case\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult run = RunTierlogIn(dir.path(), {"--view", c.name});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, c.shown);
  }
}

TEST(ViewAndHtml, FailuresExitWith2AndChangeNoFile) {
  ScopedTempDir dir;
  // BLT1 exists so that naming it twice can fail only for the number of names; writing SUB/x makes
  // SUB a directory.
  dir.Write("BLT1", "bulletin");
  dir.Write("SUB/x", "");
  const std::map<std::string, std::string> before = Snapshot(dir);
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // A missing file in an existing directory gives 53, a missing directory on the way gives 76, and
  // a directory named as the file gives 75. "--HTML" is accepted in capitals but reported in lower
  // case. "my bulletin" is one argument, yet its blank makes it count as two names.
  const std::vector<Case> cases = {
      {{"--view", "GONE.RPT"}, "tierlog: \"GONE.RPT\": error 53 (file not found)\n"},
      {{"--html", "NO\\SUCH\\DIR"}, "tierlog: \"NO\\SUCH\\DIR\": error 76 (path not found)\n"},
      {{"--view", "SUB"}, "tierlog: \"SUB\": error 75 (path/file access error)\n"},
      {{"--view"}, "tierlog: --view takes exactly one file name (names end at a blank)\n"},
      {{"--HTML", "BLT1", "BLT1"},
       "tierlog: --html takes exactly one file name (names end at a blank)\n"},
      {{"--view", "my bulletin"},
       "tierlog: --view takes exactly one file name (names end at a blank)\n"},
  };
  for (const Case& c : cases) {
    // Every case has at least one argument, so back() is valid; for the bare "--view" it is the
    // option itself.
    SCOPED_TRACE(c.args.back());
    RunResult run = RunTierlogIn(dir.path(), c.args);
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(Snapshot(dir), before);
}

TEST(ViewAndHtml, OutputThatCannotBeWrittenIsAFailure) {
  // Writes to this device fail as if the disk were full; systems without it skip the test.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ScopedTempDir dir;
  dir.Write("BLT1", "bulletin");
  for (std::string_view option : {"--view", "--html"}) {
    SCOPED_TRACE(option);
    // The shell is used to redirect standard output to the device. Changing directory first makes
    // BLT1 and err.txt resolve inside the temporary directory.
    std::string command = "cd '" + dir.path() + "' && '" + TIERLOG_BINARY + "' " +
                          std::string(option) + " BLT1 >/dev/full 2>err.txt";
    int status = std::system(command.c_str());
    // system() returns a wait status, not the exit code, and WEXITSTATUS has a meaning only after
    // a normal exit, hence the ASSERT.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(dir.Read("err.txt"), "tierlog: standard output could not be written\n");
  }
}

}  // namespace
}  // namespace tierlog::test
