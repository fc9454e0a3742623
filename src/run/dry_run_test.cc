// Dry runs in this process, on a disk held in memory: no write of any kind
// reaches the files, the report reaches standard output whole or not at all,
// a terminal gets it as text, and the word that asks for a dry run is found
// wherever a sysop may put it.
#include "run/dry_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/driver.h"
#include "run/usage.h"
#include "support/caller_log.h"
#include "support/end_lines.h"
#include "support/memory_environment.h"

namespace tierlog {
namespace {

using test::AsDryRunLines;
using test::Call;
using test::MemoryEnvironment;
using test::NativeFault;

constexpr std::string_view kStamp = "10-15-2000 19:20:00 ";

// A board with a history that an earlier run began, and a log that has
// grown since.
// The record of calls starts after it.
MemoryEnvironment Board() {
  MemoryEnvironment env;
  env.SetFile("TIERLOG.CFG", "CALLER1\r\nREPORT.TXT\r\n&HIST.DAT\r\n@Board\r\n10 Users\r\n*M\r\n");
  env.SetFile("CALLER1", Call("10-15-91 (19:20)", 10, 25));
  EXPECT_EQ(RunTierlog("", &env), 0);
  env.SetFile("CALLER1", Call("10-15-91 (19:20)", 10, 25) + Call("10-16-91 (08:05)", 10, 5));
  env.native.MarkLasting();
  env.out.clear();
  return env;
}

// The calls of `env` that could change a file or the disk, were they made:
// every call but the opens for reading, the look at a name that a create
// makes first, the look at a lock file that is there, and the ends of files
// read (closed or let go).
std::vector<std::string> WritingCalls(const MemoryEnvironment& env) {
  std::vector<std::string> writing;
  for (const std::string& call : env.native.calls) {
    if (call.starts_with("open ") && call.ends_with(" read")) continue;
    if (call.starts_with("open-lock ") && call.ends_with(" existing")) continue;
    if (call.starts_with("plan ") || call.starts_with("close ") || call.starts_with("drop ")) {
      continue;
    }
    writing.push_back(call);
  }
  return writing;
}

TEST(DryRunEnvironment, ReportGoesToStdoutAndNoFileIsWritten) {
  MemoryEnvironment real = Board();
  MemoryEnvironment dry = Board();
  EXPECT_EQ(RunTierlog("--dry-run /G", &dry), 0);
  EXPECT_EQ(dry.native.changes.size(), 0u);
  EXPECT_EQ(WritingCalls(dry), std::vector<std::string>{});  // not even tried
  EXPECT_EQ(dry.err, "");

  EXPECT_EQ(RunTierlog("/G", &real), 0);
  EXPECT_EQ(dry.out, real.Contents("REPORT.TXT"));                 // no screen before or after it
  EXPECT_NE(real.Contents("HIST.DAT"), dry.Contents("HIST.DAT"));  // the real run moved it on
}

// The history is opened, read and closed as in the real run; the report's
// open is refused where the real one is, though nothing is created.
TEST(DryRunEnvironment, FaultsOfTheFilesItReadsOrWouldCreateEndItAsTheRealRun) {
  struct Case {
    std::string_view name;
    std::string_view call;
  };
  const Case kCases[] = {
      {"HIST.DAT", "open"},
      {"HIST.DAT", "read"},
      {"HIST.DAT", "close"},
      // The look at the name that comes before the report's creation.
      {"REPORT.TXT", "plan"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.call) + " " + std::string(c.name));
    NativeFault fault;
    fault.call = c.call;
    fault.name = c.name;
    fault.error = ErrorCode::kDiskMediaError;
    fault.persists = true;  // the name is refused however often it is looked at
    MemoryEnvironment real = Board();
    MemoryEnvironment dry = Board();
    real.native.Inject(fault);
    dry.native.Inject(fault);
    EXPECT_EQ(RunTierlog("--dry-run", &dry), 2);
    EXPECT_EQ(RunTierlog("", &real), 2);
    EXPECT_EQ(dry.native.changes.size(), 0u);
    EXPECT_EQ(dry.out, "");
    EXPECT_EQ(dry.err, std::string(kStamp) + " 72  Terminal Error \r\n" + AsDryRunLines(real.err));
  }
}

TEST(DryRunEnvironment, MissingHistoryReadsAsEmptyAndIsNotCreated) {
  MemoryEnvironment real = Board();
  real.native.disk.directories[""].erase("HIST.DAT");
  MemoryEnvironment dry = real;
  EXPECT_EQ(RunTierlog("--dry-run", &dry), 0);
  EXPECT_FALSE(dry.Contents("HIST.DAT"));
  EXPECT_EQ(RunTierlog("", &real), 0);
  EXPECT_EQ(dry.out, real.Contents("REPORT.TXT"));
}

TEST(DryRunEnvironment, StdoutThatFailsEndsTheRunWithError57) {
  MemoryEnvironment env = Board();
  env.stdout_fails = true;
  EXPECT_EQ(RunTierlog("--dry-run", &env), 2);
  EXPECT_EQ(env.err, std::string(kStamp) +
                         " 57  Terminal Error \r\n"
                         "tierlog: error 57 (device I/O error) writing report \"REPORT.TXT\"; "
                         "nothing written (a dry run)\n");
}

// Where text written to stdout and stderr gets CR LF line ends (Windows, for
// a file or a pipe), the report and the error-log lines still arrive as they
// are: no CR is put before their line feeds.
TEST(DryRunEnvironment, ReportAndLinesKeepTheirBytesWhereTextGetsCrLf) {
  MemoryEnvironment real = Board();
  real.SetFile("TIERLOG.CFG", *real.Contents("TIERLOG.CFG") + "20 After the last group\r\n");
  MemoryEnvironment dry = real;
  dry.crlf_text = true;
  EXPECT_EQ(RunTierlog("--dry-run /F", &dry), 0);
  EXPECT_EQ(RunTierlog("/F", &real), 0);
  EXPECT_EQ(dry.out, real.Contents("REPORT.TXT"));
  EXPECT_EQ(dry.err, real.Contents("TIERLOG.ERR"));
  EXPECT_NE(dry.err.find("Configuration Error in: TIERLOG.CFG\r\n"), std::string::npos) << dry.err;
}

TEST(DryRunEnvironment, TerminalGetsTheReportAsTextAndNoScreen) {
  MemoryEnvironment real = Board();
  // A title and a log name whose bytes a terminal would act on.
  real.SetFile(
      "TIERLOG.CFG",
      "CALLER,1,\x1b\r\nREPORT.TXT\r\n&HIST.DAT\r\n@\x1b[2J\xb3 Board\r\n10 Users\r\n*M\r\n");
  MemoryEnvironment dry = real;
  dry.terminal = true;
  EXPECT_EQ(RunTierlog("--dry-run", &dry), 3);
  EXPECT_EQ(RunTierlog("", &real), 3);
  EXPECT_EQ(dry.out, ShownAsText(real.Contents("REPORT.TXT").value_or("")));
  EXPECT_EQ(dry.out.find('\x1b'), std::string::npos);
  EXPECT_NE(dry.out.find("\xe2\x86\x90[2J\xe2\x94\x82 Board\r\n"), std::string::npos) << dry.out;
  EXPECT_EQ(dry.err, std::string(kStamp) + " 53  File not found: CALLER\xe2\x86\x90\r\n" +
                         AsDryRunLines(real.err));
}

TEST(DryRunEnvironment, OnATerminalTheReportEndsWithALineEnd) {
  struct Case {
    std::string_view tail;
    std::string_view added;  // after the report's text
  };
  constexpr Case kCases[] = {{"", ""}, {"/F", "\r\n"}, {"/G", "\r\n"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.tail);
    MemoryEnvironment real = Board();
    MemoryEnvironment dry = real;
    dry.terminal = true;
    EXPECT_EQ(RunTierlog("--dry-run " + std::string(c.tail), &dry), 0);
    EXPECT_EQ(RunTierlog(c.tail, &real), 0);
    EXPECT_EQ(dry.out,
              ShownAsText(real.Contents("REPORT.TXT").value_or("")) + std::string(c.added));
    EXPECT_TRUE(dry.out.ends_with("\r\n"));
  }
}

TEST(DryRunEnvironment, ShownAsTextKeepsOnlyCrLfLineEnds) {
  struct Case {
    std::string_view bytes;
    std::string_view shown;
  };
  const Case kCases[] = {
      {"", ""},
      {"a\r\nb", "a\r\nb"},
      {"\r\n\r\n", "\r\n\r\n"},
      {"\x1b[H\x0c@X0E\r\n", "\xe2\x86\x90[H\xe2\x99\x80@X0E\r\n"},  // ESC and form feed as glyphs
      {"lone\r cr, lone\n lf", "lone\xe2\x99\xaa cr, lone\xe2\x97\x99 lf"},
      {"\r\r\n", "\xe2\x99\xaa\r\n"},
      {std::string_view("\0\xb3", 2), " \xe2\x94\x82"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(ShownAsText(c.bytes), c.shown);
  }
}

TEST(DryRunEnvironment, TheWordIsFoundFirstOrAmongTheWordsInAnyCase) {
  struct Case {
    std::string tail;
    int status;
    bool untouched;  // every file stays as it was
  };
  const Case kCases[] = {
      {"--dry-run", 0, true},
      {"  --DRY-RUN   TIERLOG.CFG", 0, true},
      {"--Dry-Run --dry-run /g", 0, true},
      {"TIERLOG.CFG /G --dry-run", 0, true},
      {"/G --dry-run", 0, true},
      {"TIERLOG.CFG", 0, false},
      {"TIERLOG.CFG --dry-runs", 2, true},  // a mistyped word starts no real run
      {"--dry-run NONE.CFG", 2, true},
      {"--dry-runs", 2, true},  // an unknown option touches no file either
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.tail);
    MemoryEnvironment env = Board();
    EXPECT_EQ(RunTierlog(c.tail, &env), c.status);
    EXPECT_EQ(env.native.changes.empty(), c.untouched);
  }
}

TEST(DryRunEnvironment, OtherCommandsAfterTheWordRunAsThemselves) {
  MemoryEnvironment env;
  env.SetFile("SHOW.TXT", "@X0EYellow\r\n");
  EXPECT_EQ(RunTierlog("--dry-run --help", &env), 0);
  EXPECT_EQ(env.out, UsageText());
  env.out.clear();
  EXPECT_EQ(RunTierlog("--dry-run --view SHOW.TXT", &env), 0);
  EXPECT_EQ(env.out, "Yellow\n");
  env.out.clear();
  EXPECT_EQ(RunTierlog("--dry-run --hlep", &env), 2);
  EXPECT_EQ(env.err, "tierlog: unknown option --hlep\n" + std::string(kUsageHint));
  EXPECT_EQ(env.native.calls, (std::vector<std::string>{"open SHOW.TXT read", "drop SHOW.TXT"}));
}

}  // namespace
}  // namespace tierlog
