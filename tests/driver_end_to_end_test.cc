// End-to-end runs of the program where the system's files decide how a run
// ends: names found without regard to case, directories that do not exist,
// an error log that is a directory. (How each end reads is tested on files
// held in memory, in src/run/driver_test.cc.)
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "run/command_line.h"
#include "support/caller_log.h"
#include "support/run_binary.h"

namespace tierlog::test {
namespace {

// The directory as the system names it, links resolved.
std::string Canonical(const ScopedTempDir& dir) {
  return std::filesystem::canonical(dir.path()).string();
}

TEST(DriverEndToEnd, ConfigurationNameComesFromTheUpperCasedTail) {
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

TEST(DriverEndToEnd, FilesNotFoundAreNamedWithTheDirectoryTheyWereLookedForIn) {
  // The first mistake: the board's configuration and logs are in board/,
  // and tierlog is started one directory up.
  ScopedTempDir dir;
  dir.Write("board/TIERLOG.CFG", "CALLER,1,2\r\nREPORT.TXT\r\n10 Users\r\n*Members\r\n");
  dir.Write("board/CALLER1", Call("10-15-91 (19:20)", 10, 25));
  RunResult up = RunTierlogIn(dir.path(), {});
  EXPECT_EQ(up.exit_status, 2);
  EXPECT_EQ(up.err,
            "tierlog: error 53 (file not found) opening configuration file \"TIERLOG.CFG\" "
            "(looked for in \"" +
                Canonical(dir) + "\"); nothing written; see TIERLOG.ERR\n");

  // Named on the command line, the configuration is found, but the names in
  // it are taken from the current directory still.
  RunResult named = RunTierlogIn(dir.path(), {"BOARD\\TIERLOG.CFG"});
  EXPECT_EQ(named.exit_status, 1);
  EXPECT_EQ(named.err,
            "tierlog: no caller log processed: \"CALLER1\" and \"CALLER2\" not found (looked "
            "for in \"" +
                Canonical(dir) + "\"); nothing written; see TIERLOG.ERR\n");

  // From the board's directory, with CALLER2 missing: the report is written
  // without it.
  RunResult in_board = RunTierlogIn(dir.File("board"), {});
  EXPECT_EQ(in_board.exit_status, 3);
  EXPECT_EQ(in_board.err, "tierlog: caller log \"CALLER2\" not found (looked for in \"" +
                              Canonical(dir) +
                              "/board\"): its calls are not in this report; "
                              "report written; see TIERLOG.ERR\n");
  EXPECT_TRUE(dir.Exists("board/REPORT.TXT"));
}

// Every file under `dir` with its bytes.
std::map<std::string, std::string> Contents(const ScopedTempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    const std::string name = std::filesystem::relative(entry.path(), dir.path()).string();
    files[name] = entry.is_regular_file() ? dir.Read(name) : "(directory)";
  }
  return files;
}

// A board in board/ whose list names a log that is missing, so that a run
// writes its report and a line in TIERLOG.ERR.
void WriteBoardOneDown(const ScopedTempDir& dir) {
  dir.Write("board/TIERLOG.CFG", "CALLER,1,2\r\nREPORT.TXT\r\n10 Users\r\n*Members\r\n");
  dir.Write("board/CALLER1", Call("10-15-91 (19:20)", 10, 25));
}

TEST(DriverEndToEnd, DashCRunsAsIfStartedInItsDirectory) {
  ScopedTempDir in_board;
  WriteBoardOneDown(in_board);
  RunResult there = RunTierlogIn(in_board.File("board"), {"/G"});
  ASSERT_EQ(there.exit_status, 3) << there.err;
  struct Case {
    std::vector<std::string> args;
  };
  const Case kCases[] = {
      {{"-C", "board", "/G"}},
      {{"-C", "BOARD", "/G"}},  // found as every name is found
      {{"--directory=board", "/G"}},
      {{"-C", "@/board", "/G"}},                 // @: the scratch directory
      {{"-C", "none/..", "-C", "board", "/G"}},  // each found from the one before
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args[1]);
    ScopedTempDir dir;
    WriteBoardOneDown(dir);
    std::filesystem::create_directory(dir.File("none"));
    std::vector<std::string> args = c.args;
    if (args[1].starts_with('@')) args[1] = dir.path() + args[1].substr(1);
    RunResult run = RunTierlogIn(dir.path(), args);
    EXPECT_EQ(run.exit_status, 3);
    // The line names the directory the log was looked for in: the board's.
    EXPECT_NE(run.err.find(Canonical(dir) + "/board"), std::string::npos) << run.err;
    EXPECT_EQ(dir.Read("board/REPORT.TXT"), in_board.Read("board/REPORT.TXT"));
    EXPECT_TRUE(dir.Exists("board/TIERLOG.ERR"));
    EXPECT_FALSE(dir.Exists("TIERLOG.ERR"));
    EXPECT_FALSE(dir.Exists("REPORT.TXT"));
  }

  // A dry run and the display commands run there too.
  ScopedTempDir dir;
  WriteBoardOneDown(dir);
  const auto before = Contents(dir);
  RunResult dry = RunTierlogIn(dir.path(), {"--dry-run", "-C", "board", "/G"});
  EXPECT_EQ(dry.exit_status, 3);
  EXPECT_EQ(dry.out, in_board.Read("board/REPORT.TXT"));
  EXPECT_EQ(Contents(dir), before);
  dir.Write("board/SHOW.TXT", "@X0EYellow\r\n");
  RunResult view = RunTierlogIn(dir.path(), {"-C", "board", "--view", "SHOW.TXT"});
  EXPECT_EQ(view.exit_status, 0);
  EXPECT_EQ(view.out, "Yellow\n");
}

TEST(DriverEndToEnd, DashCThatIsNoDirectoryTouchesNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string directory;  // as the line names it
  };
  const Case kCases[] = {
      {{"-C", "nowhere"}, "nowhere"},
      {{"-C", "board/TIERLOG.CFG"}, "board/TIERLOG.CFG"},
      {{"--dry-run", "--directory=nowhere/board"}, "nowhere/board"},
      {{"-C", "nowhere", "--view", "board/CALLER1"}, "nowhere"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.directory);
    ScopedTempDir dir;
    WriteBoardOneDown(dir);
    const auto before = Contents(dir);
    RunResult run = RunTierlogIn(dir.path(), c.args);
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "tierlog: error 76 (path not found) changing to directory \"" + c.directory +
                           "\" (-C); the run did not start\n");
    EXPECT_EQ(Contents(dir), before);
  }
}

TEST(DriverEndToEnd, AConfigurationWrittenAsAPathWithSlashesIsRefused) {
  // Each would read another configuration, or none, than the one it names:
  // the one in the current directory with /S from "/srv", or the directory
  // board as a configuration.
  ScopedTempDir dir;
  WriteBoardOneDown(dir);
  dir.Write("TIERLOG.CFG", "CALLER1\r\nREPORT.TXT\r\n10 Users\r\n*Members\r\n");
  dir.Write("CALLER1", Call("10-15-91 (19:20)", 10, 25));
  const std::string absolute = dir.File("board") + "/TIERLOG.CFG";
  struct Case {
    std::vector<std::string> args;
    std::string word;  // the path the line names
  };
  const Case kCases[] = {
      {{absolute}, absolute},
      {{absolute, "/G"}, absolute},
      {{"--dry-run", absolute}, absolute},
      {{"board/TIERLOG.CFG"}, "board/TIERLOG.CFG"},
      {{"./board/TIERLOG.CFG", "/S"}, "./board/TIERLOG.CFG"},
      {{"-C", "board", "../board/TIERLOG.CFG"}, "../board/TIERLOG.CFG"},
  };
  const auto before = Contents(dir);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args[0]);
    RunResult run = RunTierlogIn(dir.path(), c.args);
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "tierlog: " + PathRefusal(c.word) + "\n");
    EXPECT_EQ(Contents(dir), before);
  }
  // As the line says: with "\\" or in its directory.
  EXPECT_EQ(RunTierlogIn(dir.path(), {"board\\TIERLOG.CFG"}).exit_status, 3);
  EXPECT_EQ(RunTierlogIn(dir.path(), {"-C", "board", "TIERLOG.CFG"}).exit_status, 3);
  EXPECT_TRUE(dir.Exists("board/REPORT.TXT"));
}

TEST(DriverEndToEnd, OutputsTheSystemRefusesSayWhyOnStderr) {
  struct Case {
    std::string name;
    std::string config;  // TIERLOG.CFG
    std::string err;     // all of stderr
  };
  const Case cases[] = {
      {"report in a missing directory", "CALLER1\r\nNODIR\\R.TXT\r\n10 Users\r\n*Members\r\n",
       "tierlog: error 76 (path not found) creating report \"NODIR\\R.TXT\"; nothing written; "
       "see TIERLOG.ERR\n"},
      {"report named after the caller log", "CALLER1\r\ncaller1\r\n10 Users\r\n*Members\r\n",
       "tierlog: error 55 (file already open) checking report name \"caller1\": it leads to the "
       "same file as caller log \"CALLER1\"; nothing written; see TIERLOG.ERR\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    dir.Write("TIERLOG.CFG", c.config);
    dir.Write("CALLER1", Call("10-15-91 (19:20)", 10, 25));
    RunResult run = RunTierlogIn(dir.path(), {});
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.err, c.err);
    EXPECT_TRUE(dir.Exists("TIERLOG.ERR"));
  }
}

// The mistakes of a name that keep it from its file, each told in the line
// that names it, which quotes every name; a dry run's line says that it
// wrote nothing and sends no one to TIERLOG.ERR.
TEST(DriverEndToEnd, NamesNotFoundGetTheHintThatFitsThem) {
  struct Case {
    std::string name;
    std::string config;  // TIERLOG.CFG
    std::vector<std::string> args;
    int exit_status;
    std::string err;  // all of stderr, {DIR} for the run's directory
  };
  const std::string rest = "\r\nREPORT.TXT\r\n10 Users\r\n*Members\r\n";
  const Case kCases[] = {
      {"a log named with a drive letter",
       "C:\\PCB\\CALLER1" + rest,
       {},
       2,
       "tierlog: error 76 (path not found) opening caller log \"C:\\PCB\\CALLER1\" (drive "
       "letters mean nothing on this system); nothing written; see TIERLOG.ERR\n"},
      {"a configuration named with a drive letter",
       "",
       {"c:\\pcb\\tierlog.cfg"},
       2,
       "tierlog: error 76 (path not found) opening configuration file \"C:\\PCB\\TIERLOG.CFG\" "
       "(drive letters mean nothing on this system); nothing written; see TIERLOG.ERR\n"},
      {"a configuration that begins with a byte-order mark",
       "\xEF\xBB\xBF"
       "CALLER1" +
           rest,
       {},
       1,
       "tierlog: no caller log processed: \"\u2229\u2557\u2510CALLER1\" not found (looked for "
       "in \"{DIR}\"; the configuration begins with a UTF-8 byte-order mark, which became part "
       "of the name: save it without one); nothing written; see TIERLOG.ERR\n"},
      {"a log name with a blank at its end",
       "CALLER1 " + rest,
       {},
       1,
       "tierlog: no caller log processed: \"CALLER1 \" not found (looked for in \"{DIR}\"; a "
       "blank at the end of a name is part of it); nothing written; see TIERLOG.ERR\n"},
      {"a dry run",
       "CALLER,1,2" + rest,
       {"--dry-run"},
       3,
       "{LINE}tierlog: caller log \"CALLER2\" not found (looked for in \"{DIR}\"): its calls are "
       "not in this report; nothing written (a dry run)\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    if (!c.config.empty()) dir.Write("TIERLOG.CFG", c.config);
    dir.Write("CALLER1", Call("10-15-91 (19:20)", 10, 25));
    ScopedTempDir capture;
    RunResult run = RunTierlogIn(dir.path(), c.args, capture.path());
    EXPECT_EQ(run.exit_status, c.exit_status);
    std::string err = c.err;
    if (size_t at = err.find("{DIR}"); at != std::string::npos) err.replace(at, 5, Canonical(dir));
    // The dry run's error-log line, as it would be appended, comes first.
    if (err.starts_with("{LINE}")) {
      const size_t end = run.err.find("\r\n");
      ASSERT_NE(end, std::string::npos) << run.err;
      EXPECT_TRUE(run.err.substr(0, end).ends_with("  53  File not found: CALLER2")) << run.err;
      err.replace(0, 6, run.err.substr(0, end + 2));
    }
    EXPECT_EQ(run.err, err);
  }
}

// Fails the test when `text` is not UTF-8 or holds a control code other than
// the line feed (C0, DEL or C1), any of which a terminal would act on.
void ExpectOnlyPrintable(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    auto byte = [&](size_t k) {
      return static_cast<uint32_t>(static_cast<unsigned char>(text[i + k]));
    };
    uint32_t lead = byte(0);
    size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 0 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    ASSERT_NE(length, 0u) << "stray byte " << lead << " at " << i;
    ASSERT_LE(i + length, text.size());
    uint32_t code = lead;
    if (length == 2) code = (lead & 0x1F) << 6 | (byte(1) & 0x3F);
    if (length == 3) code = (lead & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    EXPECT_TRUE(code == '\n' || (code >= 32 && code != 127 && !(code >= 0x80 && code < 0xA0)))
        << "code point " << code << " at " << i;
    i += length;
  }
}

TEST(DriverEndToEnd, NamesOnStderrCannotActOnTheTerminal) {
  // ESC [ 2 J clears a terminal, BEL rings it, byte 155 is a one-byte CSI.
  const std::string shown_config = "\"A\u2190[2J\u2022.CFG\"";
  {
    SCOPED_TRACE("configuration name from the command line");
    ScopedTempDir dir;
    RunResult run = RunTierlogIn(dir.path(), {"a\x1b[2J\x07.cfg"});
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.err, "tierlog: error 53 (file not found) opening configuration file " +
                           shown_config + " (looked for in \"" + Canonical(dir) +
                           "\"); nothing written; see TIERLOG.ERR\n");
  }
  {
    SCOPED_TRACE("caller log name from the configuration");
    ScopedTempDir dir;
    dir.Write("TIERLOG.CFG",
              "NODIR\\\x1b[31mC\x01\x7f\x9b\r\nREPORT.TXT\r\n10 Users\r\n*Members\r\n");
    RunResult run = RunTierlogIn(dir.path(), {});
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.err,
              "tierlog: error 76 (path not found) opening caller log "
              "\"NODIR\\\u2190[31mC\u263a\u2302\u00a2\"; nothing written; see TIERLOG.ERR\n");
  }
  {
    SCOPED_TRACE("the error log's line written to stderr instead");
    ScopedTempDir dir;
    std::filesystem::create_directory(dir.File("TIERLOG.ERR"));
    RunResult run = RunTierlogIn(dir.path(), {"a\x1b[2J\x07.cfg"});
    EXPECT_EQ(run.exit_status, 2);
    ExpectOnlyPrintable(run.err);
    EXPECT_NE(run.err.find(" 53  File not found: A\u2190[2J\u2022.CFG\n"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("opening configuration file " + shown_config + " (looked for in \"" +
                           Canonical(dir) + "\"); nothing written; could not write TIERLOG.ERR\n"),
              std::string::npos)
        << run.err;
  }
}

}  // namespace
}  // namespace tierlog::test
