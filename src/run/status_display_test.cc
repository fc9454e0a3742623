/*
 * Checks what the status, progress, final, abort and ending rows put on the console, by calling
 * the functions on an in-memory screen and comparing its text and cursor with expected rows. Most
 * tests draw the status screen through the fixture first and then add the later rows to the same
 * screen. Order matters there: the final row leaves the cursor on row 18, and the abort,
 * configuration and no-minutes lines are written from that point. Screen rows count from 1 but the
 * vectors compared count from 0, so row 13 is rows[12].
 */
#include "run/status_display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/version.h"
#include "console/console_screen.h"
#include "console/screen_model.h"

namespace tierlog {
namespace {

// The 25 rows of the screen, trailing blanks removed (NUL bytes stay).
std::vector<std::string> Rows(const ScreenModel& screen) {
  std::vector<std::string> rows;
  for (int row = 1; row <= 25; ++row) {
    // A copy is needed because trimming changes the text. Tests that care about trailing blanks
    // compare screen.Row() directly, which keeps the full 80 columns.
    std::string text(screen.Row(row));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    rows.push_back(text);
  }
  return rows;
}

// Pads the expected rows with empty strings to 25, the size Rows() returns, so that comparing the
// two also proves the rows below the listed ones empty.
std::vector<std::string> Screen(std::vector<std::string> top) {
  top.resize(25);
  return top;
}

// The defaults set here have no history name, which gives the 11-line form of the status screen.
// Tests for other forms change the members before they call ShowFor.
class StatusDisplay : public ::testing::Test {
 protected:
  StatusDisplay() {
    config_.report_name = "REPORT.TXT";
    config_.report_title = "Monthly callers";
    config_.subcat_count = 3;
  }

  void ShowFor(std::string_view log) {
    ShowStatusScreen(options_, config_, history_, "TIERLOG.CFG", log, &screen_);
  }

  RunOptions options_;
  ConfigData config_;
  HistoryState history_;
  // Keeps its content between calls within one test, so rows drawn later land on top of the
  // earlier ones.
  ScreenModel screen_;
};

// The widths add up to 33 + 17 + 30 = 80. The version may have at most 17 characters: with a
// longer one the unsigned subtraction wraps to a huge count and the string constructor throws.
const std::string kRow1 = "Caller Log Security Level Report " + std::string(kVersionText) +
                          std::string(17 - kVersionText.size(), ' ') +
                          "Copyright 2026 TIERLOG authors";

TEST_F(StatusDisplay, RowOneIsExactlyEightyWide) {
  // Checks the expected text itself first. ASSERT ends the test here, since a row of another width
  // would make the comparisons below meaningless.
  ASSERT_EQ(kRow1.size(), 80u);
  ShowFor("CALLER1");
  EXPECT_EQ(screen_.Row(1), kRow1);
  EXPECT_EQ(screen_.Row(2), std::string(80, ' '));  // did not wrap
}

TEST_F(StatusDisplay, WithoutHistoryRowElevenIsTheLastLine) {
  ShowFor("C:\\PCB\\CALLER1");
  EXPECT_EQ(Rows(screen_), Screen({
                               std::string(kRow1),
                               "",
                               "Processing: C:\\PCB\\CALLER1",
                               "File Sharing is OFF",
                               "",
                               "For report: REPORT.TXT",
                               "Title: Monthly callers",
                               "ASCII Text File",
                               "",
                               "Configuration: TIERLOG.CFG",
                               "Defined Subcategories:  3",
                           }));
  // The text takes 26 columns and the blanks 54, together the 80 of an untrimmed row.
  EXPECT_EQ(screen_.Row(11), "Defined Subcategories:  3 " + std::string(54, ' '));
  EXPECT_EQ(screen_.cursor_row(), 12);
}

TEST_F(StatusDisplay, HistoryWithoutDataShowsBlanksAndNoData) {
  config_.history_name = "TIERLOG.HST";
  options_.sharing = true;
  ShowFor("CALLER1");
  std::vector<std::string> rows = Rows(screen_);
  EXPECT_EQ(rows[3], "File Sharing is ON");
  EXPECT_EQ(rows[11], "Historical Accumulation: TIERLOG.HST");
  // Rows 13 and 14 stay empty because the period rows are positioned at 15 and 16 and do not
  // follow on from row 12.
  EXPECT_EQ(rows[12], "");
  EXPECT_EQ(rows[13], "");
  EXPECT_EQ(rows[14], std::string(14, ' ') + "Reading historical data:");
  // HistFirstText is still its 16 NULs; HistLastText is "No Data" and 9 blanks.
  EXPECT_EQ(screen_.Row(16), std::string(14, ' ') + std::string(16, '\0') + "  accumulated to: " +
                                 "No Data" + std::string(9, ' ') + std::string(80 - 14 - 50, ' '));
  EXPECT_EQ(screen_.cursor_row(), 17);
  EXPECT_EQ(screen_.cursor_column(), 1);
}

TEST_F(StatusDisplay, HistoryPeriodAfterData) {
  config_.history_name = "TIERLOG.HST";
  history_.hist_first_text.Assign("01-02-91 (08:15)");
  history_.hist_last_text.Assign("10-15-91 (19:20)");
  // The period texts must be assigned before this call, as drawing happens once and later changes
  // would not reach the screen.
  ShowFor("CALLER1");
  EXPECT_EQ(Rows(screen_)[15],
            std::string(14, ' ') + "01-02-91 (08:15)  accumulated to: 10-15-91 (19:20)");
}

TEST_F(StatusDisplay, RowEightFollowsTheSwitches) {
  struct Case {
    std::string_view switches;
    std::string_view row8;
  };
  constexpr Case kCases[] = {
      {"", "ASCII Text File"},
      {"/F", "FormFeed (12) appended to reports"},
      {"/G", "PCBoard 14.5 @X00 graphics option enabled"},
      {"/F /G", "PCBoard 14.5 @X00 graphics option enabled"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.switches);
    // Replaces the options as a whole, so a switch from the previous case cannot carry over into
    // this one.
    options_ = ReadCommandLine(c.switches).options;
    ShowFor("CALLER1");
    std::vector<std::string> rows = Rows(screen_);
    EXPECT_EQ(rows[7], c.row8);
    EXPECT_EQ(rows[8], "");
    EXPECT_EQ(rows[9], "Configuration: TIERLOG.CFG");  // exactly one row-8 line
  }
}

TEST_F(StatusDisplay, ClearWipesTheEarlierLogsRows) {
  ShowFor("CALLER1");
  ShowNotFoundRow("CALLER1", &screen_);
  // Without a history the second status screen ends at row 11 and writes nothing on row 13, so
  // only its clearing can remove the not-found row left there.
  ShowFor("CALLER2");
  EXPECT_EQ(Rows(screen_)[12], "");
  EXPECT_EQ(Rows(screen_)[2], "Processing: CALLER2");
}

TEST_F(StatusDisplay, LastLogMissingAfterEarlierDates) {
  ScanState scan;
  // Holds the same moment as first_text, ordered year, month, day, hour, minute: 91 01 02 08 15.
  // The value is beyond the range of 32 bits.
  scan.first_stamp = 9101020815;
  scan.first_text.Assign("01-02-91 (08:15)");
  scan.last_text.Assign("10-15-91 (19:20)");
  ShowFor("CALLER3");
  ShowNotFoundRow("CALLER3", &screen_);
  ShowFinalRow(scan, &screen_);
  std::vector<std::string> rows = Rows(screen_);
  EXPECT_EQ(rows[2], "Processing: CALLER3");
  EXPECT_EQ(rows[12], std::string(14, ' ') + "ERROR: CALLER3 not found!");
  EXPECT_EQ(rows[16], std::string(14, ' ') + "01-02-91 (08:15)  processed to:   10-15-91 (19:20)");
  // find() counts from 0: 14 blanks, 16 characters of FirstText and 18 of the middle text give
  // index 48.
  EXPECT_EQ(screen_.Row(17).find("10-15-91"), 48u);  // LastText from column 49
  EXPECT_EQ(screen_.cursor_row(), 18);
}

TEST_F(StatusDisplay, NothingReadShowsBlankDatesAndTheAbortRow) {
  ScanState scan;
  ShowFor("CALLER1");
  ShowNotFoundRow("CALLER1", &screen_);
  ShowFinalRow(scan, &screen_);
  ShowAbortRow(&screen_);
  // The NULs are built by count because a string literal would end at its first NUL. The row adds
  // up to 14 + 16 + 18 + 16 + 16 = 80.
  EXPECT_EQ(screen_.Row(17), std::string(14, ' ') + std::string(16, '\0') + "  processed to:   " +
                                 std::string(16, '\0') + std::string(16, ' '));
  // The abort row lands on row 18 only because ShowFinalRow left the cursor there.
  EXPECT_EQ(Rows(screen_)[17],
            std::string(14, ' ') + "*** Aborting -- No caller file(s) processed ***");
  EXPECT_EQ(screen_.cursor_row(), 19);
  // Lines written afterwards at the cursor start in column 1 of row 19.
  screen_.WriteLine("next");
  EXPECT_EQ(Rows(screen_)[18], "next");
}

// The rows from `first` on, as many as `lines` and one more, which stays empty.
std::vector<std::string> RowsFrom(const ScreenModel& screen, int first, size_t lines) {
  std::vector<std::string> rows = Rows(screen);
  // With first 18 and two lines this copies indices 17 to 19, rows 18 to 20. The range must end by
  // row 25, or the end iterator would pass the end of the vector.
  return std::vector<std::string>(rows.begin() + (first - 1),
                                  rows.begin() + (first - 1) + static_cast<int>(lines) + 1);
}

TEST_F(StatusDisplay, ConfigurationCheckLinesStandBelowTheFinalRow) {
  const std::string kUndefined = std::string(19, ' ') + "*** Undefined Security Levels Found ***";
  const std::string kMissing =
      std::string(14, ' ') + "*** Missing last Subcategory Total Definition ***";
  const std::string kTwice =
      std::string(15, ' ') + "*** Security Level(s) defined more than once ***";
  const std::string kRange =
      std::string(15, ' ') + "*** Invalid Security Level Range Definition ***";
  using enum ConfigState;
  struct Case {
    bool undefined_levels;
    ConfigState state;
    std::vector<std::string> lines;
  };
  // Pairs both values of the flag with each of the four states. Where both produce a line, the one
  // for undefined levels comes first.
  const Case kCases[] = {
      {false, kSound, {}},
      {true, kSound, {kUndefined}},
      {false, kOpenSubcategory, {kMissing}},
      {false, kDuplicateLevel, {kTwice}},
      {false, kInvalidRange, {kRange}},
      {true, kOpenSubcategory, {kUndefined, kMissing}},
      {true, kDuplicateLevel, {kUndefined, kTwice}},
      {true, kInvalidRange, {kUndefined, kRange}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "undefined levels " << c.undefined_levels << ", state "
                                    << static_cast<int>(c.state));
    // A new screen for each case, since nothing in this loop clears the rows a previous case
    // wrote.
    ScreenModel screen;
    ShowFinalRow(ScanState(), &screen);
    ShowConfigurationCheck(c.undefined_levels, c.state, &screen);
    std::vector<std::string> expected = c.lines;
    // Stands for the extra row that RowsFrom returns, so a line too many fails the comparison.
    expected.push_back("");
    EXPECT_EQ(RowsFrom(screen, 18, c.lines.size()), expected);
    // The cursor moves down one row per line written: row 18 with none, row 20 with two.
    EXPECT_EQ(screen.cursor_row(), 18 + static_cast<int>(c.lines.size()));
    EXPECT_EQ(screen.cursor_column(), 1);
  }
}

TEST_F(StatusDisplay, NoMinutesEndingNamesTheMarker) {
  ShowFor("CALLER1");
  ShowFinalRow(ScanState(), &screen_);
  ShowNoMinutesEnding("      Time Used:", &screen_);
  // The marker keeps its own six leading blanks, which with the one after the colon make seven
  // before "Time". Row 18 is the empty line and row 21 the extra row.
  EXPECT_EQ(RowsFrom(screen_, 18, 3),
            (std::vector<std::string>{
                "",
                "     *** Unable to accumulate time - no time used entries found ***",
                "               I was looking for:       Time Used:",
                "",
            }));
  EXPECT_EQ(screen_.cursor_row(), 21);
}

TEST_F(StatusDisplay, LongNamesWrapAndPushTheLaterLinesDown) {
  std::string log(75, 'L');  // "Processing: " + 75 = 87 columns
  ShowFor(log);
  std::vector<std::string> rows = Rows(screen_);
  // "Processing: " takes 12 columns, so 68 of the 75 letters fit and the other 7 go to row 4.
  EXPECT_EQ(rows[2], "Processing: " + std::string(68, 'L'));
  EXPECT_EQ(rows[3], std::string(7, 'L'));
  EXPECT_EQ(rows[4], "File Sharing is OFF");
  // One wrapped line moves the last line from row 11 to row 12.
  EXPECT_EQ(rows[11], "Defined Subcategories:  3");
}

TEST(ProgressRowTest, CountingPassingAndNone) {
  // Declared before the progress row, which keeps only a pointer to it, so the screen is destroyed
  // last. The callback ignores its text, and the checks read the model instead.
  ConsoleScreen screen(false, [](std::string_view) {});
  ProgressRow progress(&screen);
  StampText first("01-02-91 (08:15)");
  StampText last("10-15-91 (19:20)");
  StampText later("10-16-91 (07:00)");

  // Must come first, while the screen is untouched, for ever_written() to prove that this form
  // writes nothing.
  progress.ShowProgress(ProgressForm::kNone, first, last);
  EXPECT_EQ(screen.model().Row(17), std::string(80, ' '));
  EXPECT_FALSE(screen.model().ever_written());

  progress.ShowProgress(ProgressForm::kCounting, first, last);
  std::string counting =
      std::string(14, ' ') + "01-02-91 (08:15)  processing to:  10-15-91 (19:20)";
  EXPECT_EQ(screen.model().Row(17), counting + std::string(16, ' '));

  // The passing form covers columns 15 to 30 and leaves the rest.
  progress.ShowProgress(ProgressForm::kPassing, first, later);
  EXPECT_EQ(screen.model().Row(17), std::string(14, ' ') +
                                        "10-16-91 (07:00)  processing to:  10-15-91 (19:20)" +
                                        std::string(16, ' '));
  EXPECT_EQ(screen.model().cursor_row(), 18);
}

}  // namespace
}  // namespace tierlog
