/*
 * Checks the text that the two level sections write and the count format they leave behind. Each
 * test fills an input, changes the few values its case turns on, runs Connections alone or
 * Connections and then Time over one report, and examines the bytes. Time is run second because
 * its averages divide by the level calls that Connections folded, and because a count format
 * switched there carries over. The order of entry lines and blocks is compared as a whole text;
 * the other tests search for single lines, with the line end included where what follows matters.
 */
#include "report/distribution_section.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/section_rules.h"
#include "support/expect_error.h"
#include "support/report_test_data.h"

namespace tierlog {
namespace {

using report_testing::AddEntry;
using report_testing::Crlf;
using report_testing::ReportInput;
using report_testing::StringReport;

// The Connections section over *in; *count_format, when given, is the
// CountFormat before it and receives the one after.
std::string Connections(ReportInput* in, std::string_view* count_format = nullptr) {
  StringReport report(in);
  // Null keeps whatever format the context starts with; the tests on switching pass one in so that
  // the starting point is known.
  if (count_format != nullptr) report.context()->count_format = *count_format;
  WriteConnectionsSection(report.context());
  if (count_format != nullptr) *count_format = report.context()->count_format;
  return report.bytes();
}

// The Connections section and then the Time section, as a report writes
// them; returns the Time section's bytes. *count_format as for Connections.
std::string ConnectionsThenTime(ReportInput* in, std::string_view* count_format = nullptr) {
  StringReport report(in);
  if (count_format != nullptr) report.context()->count_format = *count_format;
  WriteConnectionsSection(report.context());
  // The size between the two calls marks where Time begins. Cutting there keeps a search from
  // matching Connections, which shares labels such as the aborted line with Time.
  size_t connections_size = report.bytes().size();
  WriteTimeSection(report.context());
  if (count_format != nullptr) *count_format = report.context()->count_format;
  return report.bytes().substr(connections_size);
}

// Subcategories 1 to 3 named One, Two, Three with s calls each and
// undefined levels with 4; the lines between the separator and the totals.
std::string EntryLines(void (*build)(ReportInput*)) {
  ReportInput in;
  in.config.subcat_name = {"", "One", "Two", "Three"};
  in.config.subcat_count = 3;
  // The shares expected in the cases come from these numbers: subcategory 2 has 2 of 10 calls,
  // 20.0%, and 2 of the 5 classified ones (2 + 3), 40.0%. Slot 0 holds 0, so the unidentified line
  // appears just where a case raises it.
  in.totals.class_calls = {0, 1, 2, 3};
  in.totals.total_calls = 10;
  in.totals.classified_calls = 5;
  // Runs after the defaults, so that a case can overwrite them.
  build(&in);
  std::string text = Connections(&in);
  // The 5 characters skipped are three dashes, CR and LF, which puts the start at the first line
  // after the separator.
  size_t from = text.find("---\r\n") + 5;
  return text.substr(from, text.find("    Total Calls Processed:") - from);
}

// A block is written when an entry's subcategory is higher than the previous entry's, and once
// more after the last entry. The comparison starts from 1, while the subcategory for the final
// block starts from 0; the first two cases show each of these starting values.
TEST(DistributionSection, ConnectionsBlocksFollowTheEntriesSubcategories) {
  struct Case {
    std::string_view name;
    void (*build)(ReportInput*);
    std::string expected;
  };
  const Case kCases[] = {
      {"first entry in subcategory 2 writes the block of subcategory 1 first",
       [](ReportInput* in) { AddEntry(&in->config, 20, 0, 2, "Second"); },
       Crlf({
           "    Total One Calls:                      1   10.0%  ",
           "",
           " 20 Second                                0    0.0%",
           "    Total Two Calls:                      2   20.0%   40.0% of Classified Calls",
           "",
       })},
      {"no entries: the block of subcategory 0 without an empty line", [](ReportInput*) {},
       Crlf({"    Total  Calls:                         0    0.0%  "})},
      {"an entry of subcategory 0 then a higher one",
       [](ReportInput* in) {
         // Slot 0 feeds two places: the unidentified line at the top and the block of subcategory
         // 0. That block follows because 3 is above 0; it has no empty line after it, and nothing
         // is written for subcategories 1 and 2, which have no entries.
         in->totals.class_calls[0] = 4;
         AddEntry(&in->config, 60, 0, 0, "Bad range");
         AddEntry(&in->config, 30, 0, 3, "Third");
       },
       Crlf({
           " XX Unidentified Security Level:          4   40.0%",
           " 60 Bad range                             0    0.0%",
           "    Total  Calls:                         4   40.0%  ",
           " 30 Third                                 0    0.0%",
           "    Total Three Calls:                    3   30.0%   60.0% of Classified Calls",
           "",
       })},
      {"entries after the last subcategory item: the block has no name",
       [](ReportInput* in) {
         AddEntry(&in->config, 10, 0, 1, "First");
         AddEntry(&in->config, 40, 0, 4, "Fourth");
         // Subcategory 4 lies above subcat_count, yet being above 1 it still gets a classified
         // share: 0 of 5 is 0.0%.
         in->totals.class_calls[4] = 0;
       },
       Crlf({
           " 10 First                                 0    0.0%",
           "    Total One Calls:                      1   10.0%  ",
           "",
           " 40 Fourth                                0    0.0%",
           "    Total  Calls:                         0    0.0%    0.0% of Classified Calls",
           "",
       })},
      {"a decreasing subcategory writes no block there, a later rise writes one again",
       [](ReportInput* in) {
         // The subcategories run 2, 1, 2. The first 2 is above the starting 1 and writes block
         // One; the fall to 1 writes nothing; the second 2 is above 1 and writes One again. Block
         // Two appears just once, after the last entry.
         AddEntry(&in->config, 20, 0, 2, "Second");
         AddEntry(&in->config, 10, 0, 1, "First");
         AddEntry(&in->config, 21, 0, 2, "Again");
       },
       Crlf({
           "    Total One Calls:                      1   10.0%  ",
           "",
           " 20 Second                                0    0.0%",
           " 10 First                                 0    0.0%",
           "    Total One Calls:                      1   10.0%  ",
           "",
           " 21 Again                                 0    0.0%",
           "    Total Two Calls:                      2   20.0%   40.0% of Classified Calls",
           "",
       })},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EntryLines(c.build), c.expected);
  }
}

TEST(DistributionSection, ConnectionsAbortedLineAndRangeFromLevelZero) {
  ReportInput in = report_testing::LevelExample();
  in.config.entries[0] = {0, 10};  // the range 0-10 takes the aborted log-ins
  in.config.level_desc[0].Assign("Nobody yet");
  // The aborted line is written before the entries are folded, so it shows 3. Folding 0-10 then
  // adds the 2 calls of level 5 into slot 0, and the entry line shows 5. Folding earlier would put
  // 5 in both lines.
  in.tables.level_calls[0] = 3;
  in.tables.level_calls[5] = 2;
  in.tables.new_user_aborts = 2;
  in.totals.total_calls = 10;
  std::string text = Connections(&in);
  EXPECT_NE(
      text.find(" ** Aborted Log-in/Access Denied          3   30.0%      2 were NEW USER\r\n"),
      std::string::npos);
  EXPECT_NE(text.find("  0-10 Nobody yet                         5   50.0%\r\n"),
            std::string::npos);

  // New users counted but no aborted log-in: no aborted line at all.
  ReportInput none = report_testing::LevelExample();
  // The count is tested before the NEW USER remark, so new users alone cannot bring the line back.
  none.tables.level_calls[0] = 0;
  EXPECT_EQ(Connections(&none).find("Aborted"), std::string::npos);
}

TEST(DistributionSection, ConnectionsNoClassifiedCalls) {
  ReportInput in = report_testing::LevelExample();
  in.totals.classified_calls = 0;
  std::string text = Connections(&in);
  // Two of the four blanks before the text end the share template; the other two belong to the
  // text itself.
  EXPECT_NE(
      text.find("    Total Members Calls:                  1   20.0%    No Classified Calls\r\n"),
      std::string::npos);
  EXPECT_NE(
      text.find("    Total Calls Processed:                5    0.0% ( 0 ) Classified Calls\r\n"),
      std::string::npos);
}

TEST(DistributionSection, ConnectionsLargeTotalsSwitchToGroupedCounts) {
  ReportInput in = report_testing::LevelExample();
  // 99996 of 100000 is 99.996%, which one decimal rounds to 100.0%.
  in.tables.level_calls[20] = 99996;
  in.totals.class_calls[1] = 99998;
  in.totals.total_calls = 100000;
  std::string_view count_format = kCountTemplate;
  std::string text = Connections(&in, &count_format);
  EXPECT_EQ(count_format, kGroupedCountTemplate);
  EXPECT_NE(text.find(" 20 New members                      99,996  100.0%\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("    Total Calls Processed:          100,000  "), std::string::npos);
}

// The format switch divides by the subcategory count before the writer starts, so the error leaves
// the report empty.
TEST(DistributionSection, ConnectionsNoSubcategoryIsDivisionByZeroBeforeAnything) {
  ReportInput in = report_testing::LevelExample();
  in.config.subcat_count = 0;
  StringReport report(&in);
  test::ExpectError(11, [&] { WriteConnectionsSection(report.context()); });
  EXPECT_EQ(report.bytes(), "");
}

TEST(DistributionSection, TimeAbortedLineIsAlwaysWrittenAndUndefinedLineFollowsMinutes) {
  ReportInput in = report_testing::LevelExample();
  in.tables.level_minutes[0] = 0;
  in.totals.class_minutes[0] = 0;   // undefined levels with a call but no minutes
  // The average depends on calls above 0, not on minutes: level 20 gets 0.0, while level 50
  // without calls has no average, which also avoids a division by zero.
  in.tables.level_minutes[20] = 0;  // calls, no minutes: 0.0 per call
  in.tables.level_minutes[50] = 7;  // minutes, no calls: no per-call column
  std::string text = ConnectionsThenTime(&in);
  EXPECT_EQ(text.find("Unidentified"), std::string::npos);
  EXPECT_NE(
      text.find("\r\n ** Aborted Log-in/Access Denied          0    0.0%         Minutes/Call\r\n"),
      std::string::npos);
  EXPECT_NE(text.find(" 20 New members                           0    0.0%              0.0\r\n"),
            std::string::npos);
  EXPECT_NE(text.find(" 50 Sponsors                              7    7.0%\r\n"),
            std::string::npos);
}

// The average template has three positions before the point. 12345 minutes over one call needs
// five, so the number is written in full behind a % sign instead of being cut.
TEST(DistributionSection, TimeAverageTooWideForItsTemplate) {
  ReportInput in = report_testing::LevelExample();
  in.tables.level_minutes[100] = 12345;
  in.totals.class_minutes[3] = 12345;
  in.totals.total_minutes = 12400;
  std::string text = ConnectionsThenTime(&in);
  EXPECT_NE(
      text.find("100 Sysop                             12345   99.6%            %12345.0\r\n"),
      std::string::npos);
}

TEST(DistributionSection, TimeCountFormatSwitches) {
  // Grouped in Connections stays grouped here, even for 100 minutes.
  ReportInput in = report_testing::LevelExample();
  in.config.subcat_count = 3;
  // 27003 calls over 3 subcategories give 9001 each, enough to switch the format in Connections.
  // The 100 minutes would not switch it themselves.
  in.totals.total_calls = 27003;
  in.tables.level_calls[20] = 26999;
  std::string_view count_format = kCountTemplate;
  std::string text = ConnectionsThenTime(&in, &count_format);
  EXPECT_EQ(count_format, kGroupedCountTemplate);
  EXPECT_NE(text.find("    Total Minutes Used:                 100  "), std::string::npos);

  // Many minutes switch this section alone.
  ReportInput many = report_testing::LevelExample();
  many.tables.level_minutes[100] = 99945;
  many.totals.class_minutes[3] = 99945;
  // 99945 minutes of level 100 plus the 30 of Members.
  many.totals.classified_minutes = 99975;
  many.totals.total_minutes = 100000;
  // The first half left the grouped template here; without this reset the second half would pass
  // without any switch in Time.
  count_format = kCountTemplate;
  text = ConnectionsThenTime(&many, &count_format);
  EXPECT_EQ(count_format, kGroupedCountTemplate);
  EXPECT_NE(text.find("100 Sysop                            99,945  "), std::string::npos);
  EXPECT_NE(text.find("    Total Minutes Used:             100,000  "), std::string::npos);
}

TEST(DistributionSection, TimeNegativeTotalsTakeTheirBranch) {
  // Minutes lines may hold negative values, so the classified minutes may
  // fall below 0: a block above subcategory 1 then leaves its classified part
  // out. Counts below 0 come only from a damaged history and are written as
  // for 0, in both sections.
  struct Case {
    const char* name;
    void (*change)(ReportInput*);
    // Parts that end in a line end and the start of the next line also prove whether an empty line
    // stands between them.
    std::vector<std::string> present;  // in the Connections and Time sections
    std::vector<std::string> absent;
  };
  // Each change should reach one section and leave the other as it was. Classified minutes of -5
  // drop the share from the Time blocks, while Members calls keep 1 of 2, 50.0%. Calls of -1 for
  // level 100 show as -20.0% of 5 in Connections, and in Time merely remove the average.
  const Case kCases[] = {
      {"classified minutes below 0",
       [](ReportInput* in) { in->totals.classified_minutes = -5; },
       {"    Total Members Time:                  30   30.0%  \r\n100 Sysop",
        "    Total Staff Time:                    45   45.0%  \r\n    Total Minutes Used:",
        "    Total Minutes Used:                 100   -5.0% (-5 ) Classified Time\r\n",
        "    Total Members Calls:                  1   20.0%   50.0% of Classified Calls\r\n\r\n"},
       {"of Classified Time", "No Classified Calls"}},
      {"classified minutes 0",
       [](ReportInput* in) { in->totals.classified_minutes = 0; },
       {"    Total Members Time:                  30   30.0%    No Classified Calls\r\n\r\n100 "},
       {"of Classified Time"}},
      {"classified calls below 0",
       [](ReportInput* in) { in->totals.classified_calls = -1; },
       {"    Total Members Calls:                  1   20.0%    No Classified Calls\r\n\r\n100 ",
        "    Total Staff Calls:                    1   20.0%    No Classified Calls\r\n\r\n",
        "    Total Members Time:                  30   30.0%   40.0% of Classified Time\r\n\r\n"},
       {"of Classified Calls"}},
      {"calls of a level below 0",
       [](ReportInput* in) { in->tables.level_calls[100] = -1; },
       {"100 Sysop                                -1  -20.0%\r\n",
        "100 Sysop                                45   45.0%\r\n"},
       {}},
      {"aborted log-ins below 0",
       [](ReportInput* in) { in->tables.level_calls[0] = -1; },
       {" ** Aborted Log-in/Access Denied          2    2.0%         Minutes/Call\r\n"},
       {"NEW USER"}},
      {"new users' aborts below 0",
       [](ReportInput* in) { in->tables.new_user_aborts = -1; },
       {" ** Aborted Log-in/Access Denied          1   20.0%\r\n"},
       {"NEW USER"}},
      {"calls of undefined levels below 0",
       [](ReportInput* in) { in->totals.class_calls[0] = -1; },
       {" XX Unidentified Security Level:          8    8.0%\r\n"},
       {" XX Unidentified Security Level:          1"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A fresh input for each case keeps one change from reaching the next.
    ReportInput in = report_testing::LevelExample();
    c.change(&in);
    StringReport report(&in);
    WriteConnectionsSection(report.context());
    WriteTimeSection(report.context());
    const std::string& text = report.bytes();
    for (const std::string& part : c.present) EXPECT_NE(text.find(part), std::string::npos) << part;
    for (const std::string& part : c.absent) EXPECT_EQ(text.find(part), std::string::npos) << part;
  }
}

// The colour code of the classified share is written inside the branch that is skipped. The line
// end therefore follows the total's share directly, and the next code, @X07, already belongs to
// the entry of level 100.
TEST(DistributionSection, TimeNegativeClassifiedMinutesWithGraphicsLeaveOutTheColourToo) {
  ReportInput in = report_testing::LevelExample();
  in.options = report_testing::GraphicsOptions();
  in.totals.classified_minutes = -5;
  std::string text = ConnectionsThenTime(&in);
  EXPECT_NE(text.find("\r\n@X0F    Total Members Time:                  30   30.0%  \r\n@X07100 "),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace tierlog
