/*
 * Compares the bytes of the Summary section with complete expected texts, so column widths, blanks
 * and line ends count as much as the numbers. One group of cases cuts the section out of stored
 * reports; the others build small inputs by hand and often set totals that do not add up, to reach
 * one branch at a time. Input flows from a ReportInput through StringReport, which supplies the
 * context and collects the bytes. The row cases look at the lines before "Total Classified: ",
 * since the order of the entries decides those, and the last cases cover the page end and a
 * division that raises.
 */
#include "report/summary_section.h"

#include <gtest/gtest.h>

#include <string>

#include "support/expect_error.h"
#include "support/report_test_data.h"

namespace tierlog {
namespace {

using report_testing::AddEntry;
using report_testing::Crlf;
using report_testing::GraphicsOptions;
using report_testing::ReportInput;
using report_testing::StringReport;

// The input is taken by value, so a case can change its own copy and call again with other totals.
std::string Summary(ReportInput in) {
  StringReport report(&in);
  WriteSummarySection(*report.context());
  return report.bytes();
}

TEST(SummarySection, WorkedExampleIsTheSummaryOfTheGoldenReports) {
  // The Summary stands between the header's rule and the Connections heading.
  const std::string kRule(79, '-');
  struct Case {
    std::string_view golden;
    ReportOptions options;
    std::string after;
    std::string_view before;
  };
  // With graphics the neighbouring lines begin with colour codes. The codes are part of the
  // markers; otherwise they would be left in the expected Summary.
  const Case kCases[] = {
      {"summary.rpt", report_testing::PlainOptions(), kRule + "\r\n",
       "Distribution of Calls - Connections"},
      {"summary-graphics.rpt", GraphicsOptions(), "@X03" + kRule + "\r\n",
       "@X0E@PON@Distribution of Calls - Connections"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.golden);
    ReportInput in = report_testing::SummaryExample();
    in.options = c.options;
    std::string expected =
        report_testing::Between(report_testing::ReportFixture(c.golden), c.after, c.before);
    // An empty extract ends the test here, before it is compared with real output.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Summary(in), expected);
  }
}

TEST(SummarySection, FormFeedStandsOnTheLastLine) {
  ReportInput in = report_testing::SummaryExample();
  in.options = report_testing::FormFeedOptions();
  std::string text = Summary(in);
  // The form feed comes after the line end of the totals line and is followed by one more, so it
  // stands on a line of its own.
  std::string_view tail = "2800 minutes            14.0\r\n\f\r\n";
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

// One subcategory with the counts given, the totals formed as the totals step does.
ReportInput OneSubcategory(int32_t calls, int32_t minutes) {
  ReportInput in;
  AddEntry(&in.config, 10, 0, 1, "Users");
  in.config.subcat_name[1] = "Everybody";
  in.config.subcat_count = 1;
  // The classified totals are not set and stay 0, which leads the Total Classified line to its
  // fixed "0.0" average.
  in.totals.class_calls[1] = calls;
  in.totals.class_minutes[1] = minutes;
  in.totals.total_calls = calls;
  in.totals.total_minutes = minutes;
  return in;
}

// The one entry never rises above subcategory 1, so a closing row is written and its name has no
// ":". It has calls, so an empty line follows; the average is 10 ÷ 4 = 2.5.
TEST(SummarySection, SingleSubcategoryClosingRow) {
  EXPECT_EQ(Summary(OneSubcategory(4, 10)),
            Crlf({
                "Total Everybody             4  100.0%              10  100.0%             2.5",
                "",
                "Total Classified:           0    0.0%               0    0.0%             0.0",
                "",
                "Total for report:           4 calls                10 minutes             2.5",
                "",
            }));
}

TEST(SummarySection, RowsFollowTheEntriesSubcategories) {
  struct Case {
    std::string_view name;
    void (*build)(ReportInput*);
    std::string expected_rows;  // the lines before "Total Classified: "
  };
  // Counts: subcategory s has s calls and 10 * s minutes; undefined levels 7 and 70.
  auto base = [](ReportInput* in, int subcats) {
    in->config.subcat_count = subcats;
    for (int s = 0; s <= 10; ++s) {
      // Slot 0 gets values of its own, so a row of subcategory 0 can be told from the others.
      in->totals.class_calls[static_cast<size_t>(s)] = s == 0 ? 7 : s;
      in->totals.class_minutes[static_cast<size_t>(s)] = s == 0 ? 70 : 10 * s;
      in->config.subcat_name[static_cast<size_t>(s)] = s == 0 ? "" : "Sub" + std::to_string(s);
    }
    in->totals.total_calls = 100;
    in->totals.total_minutes = 1000;
    in->totals.classified_calls = 50;
    in->totals.classified_minutes = 500;
  };
  const Case kCases[] = {
      {"first entry in subcategory 2 writes the row of subcategory 1 first",
       [](ReportInput* in) { AddEntry(&in->config, 20, 0, 2, "x"); },
       Crlf({
           "Total Sub1:                 1    1.0%              10    1.0%            10.0",
           "",
           "      Sub2                  2    2.0%   4.0%       20    2.0%   4.0%     10.0",
       })},
      {"entries after the last subcategory item have an empty name",
       [](ReportInput* in) {
         // The name is cleared after both entries are added. The row then starts with the six
         // blanks alone and the tab still brings the count to its column.
         AddEntry(&in->config, 10, 0, 1, "x");
         AddEntry(&in->config, 20, 0, 2, "y");
         in->config.subcat_name[2] = "";
       },
       Crlf({
           "Total Sub1:                 1    1.0%              10    1.0%            10.0",
           "",
           "                            2    2.0%   4.0%       20    2.0%   4.0%     10.0",
       })},
      {"no entries: the closing row of subcategory 0 from column 1", [](ReportInput*) {},
       Crlf({"      7    7.0%      70    7.0% "})},
      {"an invalid range of subcategory 0 between entries",
       [](ReportInput* in) {
         // The 0 in the middle becomes the row subcategory without writing anything. The rise to 2
         // then writes the row of 0, and subcategory 1 gets no row.
         AddEntry(&in->config, 10, 0, 1, "x");
         AddEntry(&in->config, 60, 0, 0, "bad range");
         AddEntry(&in->config, 20, 0, 2, "y");
       },
       Crlf({"      7    7.0%      70    7.0% ",
             "      Sub2                  2    2.0%   4.0%       20    2.0%   4.0%     10.0"})},
      {"a range from level 0 after subcategory 2 drops the row subcategory to 1",
       [](ReportInput* in) {
         // The third entry falls from 2 to 1 and writes nothing, but the fourth rises from 1 to 3
         // and writes the row of 1 again. Subcategory 2 is passed over.
         AddEntry(&in->config, 10, 0, 1, "x");
         AddEntry(&in->config, 20, 0, 2, "y");
         AddEntry(&in->config, 0, 5, 3, "z");  // level 0 stays in subcategory 1
         AddEntry(&in->config, 30, 0, 3, "w");
       },
       Crlf({
           "Total Sub1:                 1    1.0%              10    1.0%            10.0",
           "",
           "Total Sub1:                 1    1.0%              10    1.0%            10.0",
           "",
           "      Sub3                  3    3.0%   6.0%       30    3.0%   6.0%     10.0",
       })},
      {"a range from level 0 as the last entry closes with subcategory 1; no row for 2",
       [](ReportInput* in) {
         // The first entry writes the inner row of 1 with its ":". The second falls back to 1, so
         // the closing row repeats the same numbers without it.
         AddEntry(&in->config, 20, 0, 2, "y");
         AddEntry(&in->config, 0, 5, 2, "z");
       },
       Crlf({
           "Total Sub1:                 1    1.0%              10    1.0%            10.0",
           "",
           "Total Sub1                  1    1.0%              10    1.0%            10.0",
           "",
       })},
      {"a 15-character name fills the label to column 22",
       [](ReportInput* in) {
         // "Total ", 15 characters and ":" make 22 columns, so the tab to column 23 adds no blank.
         AddEntry(&in->config, 10, 0, 1, "x");
         in->config.subcat_name[1] = "Fifteen chars!!";
         AddEntry(&in->config, 20, 0, 2, "y");
       },
       Crlf({
           "Total Fifteen chars!!:      1    1.0%              10    1.0%            10.0",
           "",
           "      Sub2                  2    2.0%   4.0%       20    2.0%   4.0%     10.0",
       })},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ReportInput in;
    // The common values go in first, because a case may replace some of them.
    base(&in, 3);
    c.build(&in);
    std::string text = Summary(in);
    // The rows end where the classified line starts; the lines after it are left to the other
    // tests.
    EXPECT_EQ(text.substr(0, text.find("Total Classified: ")), c.expected_rows);
  }
}

TEST(SummarySection, ZeroTextsForEmptyClassesAndCalls) {
  ReportInput in;
  AddEntry(&in.config, 10, 0, 1, "x");
  AddEntry(&in.config, 20, 0, 2, "y");
  AddEntry(&in.config, 30, 0, 3, "z");
  in.config.subcat_name = {"", "One", "Two", "Three"};
  in.config.subcat_count = 3;
  // Subcategory 1 without calls, no classified calls, minutes only in 3.
  in.totals.class_calls = {0, 0, 0, 0};
  in.totals.class_minutes = {0, 0, 0, 50};
  in.totals.total_calls = 0;
  in.totals.total_minutes = 50;
  in.totals.classified_minutes = 50;
  in.totals.class_calls[1] = 5;  // calls only in subcategory 1, but with no minutes
  in.totals.total_calls = 5;
  // All 5 calls are in subcategory 1 and all 50 minutes in 3. With no classified calls the class
  // share of calls is the fixed text, while the minutes share is 50 ÷ 50. Subcategory 3 has no
  // calls, so its average is the fixed 0.0, yet the report line still divides 50 by 5.
  EXPECT_EQ(Summary(in),
            Crlf({
                "Total One:                  5  100.0%               0    0.0%             0.0",
                "",
                "      Two                   0    0.0%   0.0%        0    0.0%   0.0%      0.0",
                "      Three                 0    0.0%   0.0%       50  100.0% 100.0%      0.0",
                "Total Classified:           0    0.0%              50  100.0%             0.0",
                "",
                "Total for report:           5 calls                50 minutes            10.0",
                "",
            }));

  // Subcategory 1 without calls ends its row after the minutes share.
  in.totals.class_calls = {0, 0, 2, 3};
  in.totals.total_calls = 5;
  in.totals.classified_calls = 5;
  in.totals.classified_minutes = -10;  // negative minutes: the class share is left out
  // The total stays at 50 minutes from above, so 60 gives 120.0% and -30 gives -60.0%. The
  // averages are -30 ÷ 2 = -15.0 and 20 ÷ 3, rounded to 6.7.
  in.totals.class_minutes = {0, 60, -30, 20};
  std::string text = Summary(in);
  EXPECT_EQ(text.substr(0, text.find("Total Classified: ")),
            Crlf({
                "Total One:                  0    0.0%              60  120.0% ",
                "      Two                   2   40.0%  40.0%      -30  -60.0%     -15.0",
                "      Three                 3   60.0%  60.0%       20   40.0%       6.7",
            }));
}

TEST(SummarySection, PauseOffPlacementWithGraphics) {
  // The counts stand on both sides of the limit: 8 puts the pause-off text on a line of its own, 9
  // and 10 leave it behind the average.
  for (int subcats : {8, 9, 10}) {
    SCOPED_TRACE(subcats);
    ReportInput in = report_testing::SummaryExample();
    in.options = GraphicsOptions();
    in.config.subcat_count = subcats;
    std::string text = Summary(in);
    std::string tail =
        subcats < 9 ? "14.0\r\n@POFF@\r\n@WAIT@@CLS@\r\n" : "14.0@POFF@\r\n@WAIT@@CLS@\r\n";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  }
}

TEST(SummarySection, NoCallsAtAllIsOverflow) {
  ReportInput in = OneSubcategory(0, 10);
  StringReport report(&in);
  // The closing row writes its label and the count 0, then the share divides 0 by 0 and raises.
  // The minutes are not reached.
  test::ExpectError(6, [&] { WriteSummarySection(*report.context()); });
  // The bytes end with the two blanks of the count template, which shows that output from before
  // the error is kept.
  EXPECT_EQ(report.bytes(), "Total Everybody             0  ");
}

}  // namespace
}  // namespace tierlog
