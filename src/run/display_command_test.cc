/*
 * Tests the two display commands on in-memory files, with no real disk or terminal. Each test
 * fills a MemoryEnvironment, calls ViewDisplayFile or WriteDisplayFileHtml through its Files(),
 * and compares the exit status with the bytes a Streams caught. The chart tests start from
 * ChartBoard, whose configuration, history and ledger have to agree with one another before a
 * chart appears. They then remove or replace the ledger in the same environment, so the order of
 * the steps within a test matters.
 */
#include "run/display_command.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "analysis/ledger.h"
#include "common/error.h"
#include "support/memory_environment.h"

namespace tierlog {
namespace {

using test::MemoryEnvironment;

// Collects what a display command writes; stdout can be made to fail.
struct Streams {
  std::string out;
  std::string err;
  bool out_fails = false;

  // The callbacks hold this object's address, so the Streams must stay in place for as long as the
  // returned DisplayOutput is used.
  DisplayOutput Output() {
    return {[this](std::string_view bytes) {
              // Fails before appending, so a refused write leaves out empty, which the failure
              // test checks.
              if (out_fails) return false;
              out += bytes;
              return true;
            },
            [this](std::string_view bytes) { err += bytes; }};
  }
};

TEST(DisplayCommand, ViewReadsTheFileAsTextIsRead) {
  MemoryEnvironment env;
  // A Ctrl-Z ends the text; NULs are dropped.
  env.SetFile("BLT1", std::string("@X0Ea\0b\r\n\x1aignored", 18));
  Streams plain;
  EXPECT_EQ(ViewDisplayFile("BLT1", env.Files(), false, plain.Output()), 0);
  EXPECT_EQ(plain.out, "ab\n");
  EXPECT_EQ(plain.err, "");
  Streams terminal;
  EXPECT_EQ(ViewDisplayFile("BLT1", env.Files(), true, terminal.Output()), 0);
  // In the code @X0E the 0 gives the black background (40) and the E the bright yellow text (93).
  // The colour is reset before the line end, which is CR LF here but a bare LF in the plain view.
  EXPECT_EQ(terminal.out, "\x1b[0;93;40mab\x1b[0m\r\n");
}

TEST(DisplayCommand, HtmlTitleFallsBackToTheFileName) {
  MemoryEnvironment env;
  // One file holds only a colour code and the other nothing at all: both count as having no text
  // for a title.
  env.SetFile("BOARD\\BLT1", "@X0E\r\n");
  env.SetFile("BOARD/BLT2", "");
  for (std::string_view name : {"BOARD\\BLT1", "BOARD/BLT2"}) {
    SCOPED_TRACE(name);
    Streams streams;
    EXPECT_EQ(WriteDisplayFileHtml(name, env.Files(), streams.Output()), 0);
    // Both directory prefixes are six characters long, so substr(6) leaves BLT1 or BLT2 whichever
    // separator is used.
    std::string title = "<title>" + std::string(name.substr(6)) + "</title>";
    EXPECT_NE(streams.out.find(title), std::string::npos) << streams.out;
  }
}

TEST(DisplayCommand, FailuresGetOneLineAndStatus2) {
  MemoryEnvironment missing;
  MemoryEnvironment denied;
  denied.SetFile("X", "text");
  test::NativeFault refused;
  refused.call = "open";
  refused.error = ErrorCode::kPermissionDenied;
  // The same environment serves both the view and the page below, so the fault must outlast the
  // first open.
  refused.persists = true;
  denied.native.Inject(refused);
  MemoryEnvironment present;
  present.SetFile("X", "text");
  struct Case {
    const char* what;
    FileSystem* files;
    std::string_view name;
    bool out_fails;
    std::string err;
  };
  const Case cases[] = {
      {"missing", missing.Files(), "GONE.RPT", false,
       "tierlog: \"GONE.RPT\": error 53 (file not found)\n"},
      // The name's bytes are shown as glyphs, never as control codes.
      {"missing, odd name", missing.Files(), "A\x1b[2J\nB", false,
       "tierlog: \"A\u2190[2J\u25d9B\": error 53 (file not found)\n"},
      {"unreadable", denied.Files(), "X", false, "tierlog: \"X\": error 70 (permission denied)\n"},
      {"stdout fails", present.Files(), "X", true,
       "tierlog: standard output could not be written\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both commands must give the same error line and status for the same failure.
    for (bool html : {false, true}) {
      Streams streams;
      streams.out_fails = c.out_fails;
      int status = html ? WriteDisplayFileHtml(c.name, c.files, streams.Output())
                        : ViewDisplayFile(c.name, c.files, true, streams.Output());
      EXPECT_EQ(status, kDisplayCommandFailed);
      EXPECT_EQ(streams.err, c.err);
      EXPECT_EQ(streams.out, "");
    }
  }
}

// A board whose configuration names the report SECURITY.RPT and the history
// SECURITY.HST, with a ledger of two days of calls.
MemoryEnvironment ChartBoard() {
  MemoryEnvironment env;
  env.SetFile("TIERLOG.CFG",
              "CALLER1\r\nSECURITY.RPT\r\n&SECURITY.HST\r\n10 Users\r\n*Visitors\r\n"
              "20 Members\r\n*Staff\r\n");
  env.SetFile("SECURITY.RPT", "@X0Ethe report\r\n");
  std::string history(2090, '\0');
  // The stamp reads as year, month, day, hour and minute: 94-03-02 23:58. It equals the ledger
  // block's to_stamp, so history and ledger end at the same call.
  const double stamp = 9403022358;
  std::memcpy(history.data(), &stamp, sizeof stamp);
  env.SetFile("SECURITY.HST", history);
  // Each level row is the level, its calls and its minutes. Level 77 is not in the configuration
  // above, so its two calls test where undefined levels are counted.
  const LedgerBlock block = {
      .from_stamp = 0,
      .to_stamp = 9403022358,
      .run_stamp = 199403030415,
      .days = {{.day = 940301, .levels = {{10, 1, 5}, {20, 1, 12}}, .new_user_aborts = 0},
               {.day = 940302, .levels = {{20, 3, 3}, {77, 2, 1}}, .new_user_aborts = 0}},
      .logs_read = {"CALLER1"},
  };
  env.SetFile("SECURITY.LDG", std::string(kLedgerHeader) + LedgerBlockText(block));
  return env;
}

// Where the configuration names the page's file as its report, the last 30
// days of its ledger stand below the report; the report's block is as it
// is without.
TEST(DisplayCommand, TheReportsPageHasTheChartOfItsLedger) {
  MemoryEnvironment env = ChartBoard();
  Streams with;
  EXPECT_EQ(WriteDisplayFileHtml("SECURITY.RPT", env.Files(), with.Output()), 0);
  EXPECT_EQ(with.err, "");
  const size_t chart =
      with.out.find("</pre>\n<div style=\"width: 770px; margin: 24px auto 0;\">\n<svg");
  ASSERT_NE(chart, std::string::npos) << with.out;
  // Thirty days that end on the ledger's last day: 28 in February 1994 and 2 in March.
  EXPECT_NE(with.out.find("Calls per day, 02-01-94 to 03-02-94</title>"), std::string::npos);
  // Undefined levels count in the first subcategory, as in the report.
  EXPECT_NE(with.out.find("03-01-94: 2 calls, 1 Visitors, 1 Staff. "
                          "03-02-94: 5 calls, 2 Visitors, 3 Staff. "),
            std::string::npos);

  // A ledger that is absent is no failure: the page comes without a chart, with status 0 and not
  // kDisplayCommandNoted.
  env.native.disk.directories[""].erase("SECURITY.LDG");
  Streams without;
  EXPECT_EQ(WriteDisplayFileHtml("SECURITY.RPT", env.Files(), without.Output()), 0);
  EXPECT_EQ(without.out.find("<svg"), std::string::npos);
  const size_t end = with.out.find("</div>\n", chart);
  // Both "</pre>\n" and "</div>\n" are seven characters: the first is kept and the chart cut out
  // through the second. What remains must equal the page without a chart, byte for byte.
  EXPECT_EQ(with.out.substr(0, chart + 7) + with.out.substr(end + 7), without.out);
}

TEST(DisplayCommand, OnlyTheConfiguredReportsPageHasAChart) {
  MemoryEnvironment env = ChartBoard();
  env.SetFile("BLT1", "@X0Ea bulletin\r\n");
  Streams other;
  // The ledger is intact here, so only the name of the page's file keeps the chart away.
  EXPECT_EQ(WriteDisplayFileHtml("BLT1", env.Files(), other.Output()), 0);
  EXPECT_EQ(other.out.find("<svg"), std::string::npos);

  // A ledger that no run wrote leaves the chart out, and says so.
  env.SetFile("SECURITY.LDG", std::string(kLedgerHeader) + "03-01-94,10,x,5,,,,,\r\n" +
                                  ",,,,,0,9403022358,199403030415,CALLER1\r\n");
  Streams damaged;
  EXPECT_EQ(WriteDisplayFileHtml("SECURITY.RPT", env.Files(), damaged.Output()),
            kDisplayCommandNoted);
  EXPECT_EQ(damaged.out.find("<svg"), std::string::npos);
  EXPECT_EQ(damaged.err,
            "tierlog: no chart on the page: the ledger \"SECURITY.LDG\" is damaged at line 2 "
            "(a level, calls or minutes that are out of their range or no numbers)\n");
}

}  // namespace
}  // namespace tierlog
