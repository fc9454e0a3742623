/*
 * Checks the Time section as it appears behind the Connections section, because the two share
 * state: Connections leaves folded call counts in the tables and may already have switched the
 * count format. A helper writes both through one writer and returns the bytes of the second. Most
 * inputs start from one worked example and change a few values to reach a branch, such as minutes
 * without calls, an average too wide for its template or negative totals. Expected texts are whole
 * sections for the worked example and single lines elsewhere, with line ends included where it
 * matters what follows.
 */
#include "report/time_section.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/connections_section.h"
#include "report/section_parts.h"
#include "support/report_test_data.h"

namespace tierlog {
namespace {

using report_testing::Crlf;
using report_testing::ReportInput;
using report_testing::StringSink;

// The Connections section and then the Time section, as a report writes
// them; returns the Time section's bytes.
std::string ConnectionsThenTime(ReportInput* in, std::string_view* count_format) {
  StringSink sink;
  ReportWriter writer(&sink);
  // Connections has to run first. It folds the calls of a range into the slot of its first level,
  // and the Time section divides by that slot.
  WriteConnectionsSection(in->options, in->config, in->scan, in->totals, &in->tables, count_format,
                          &writer);
  // Flushing before the size is read keeps bytes of Connections still held by the writer from
  // being counted as part of the Time section.
  writer.Flush();
  size_t connections_size = sink.bytes().size();
  WriteTimeSection(in->options, in->config, in->scan, in->totals, &in->tables, count_format,
                   &writer);
  writer.Flush();
  return sink.bytes().substr(connections_size);
}

// For tests that do not look at the count format afterwards; they start with the plain template.
std::string ConnectionsThenTime(ReportInput* in) {
  std::string_view count_format = kCountTemplate;
  return ConnectionsThenTime(in, &count_format);
}

const std::string kPeriod = "01-15-91 (14:22) to 01-16-91 (11:30)";

TEST(TimeSection, WorkedExample) {
  ReportInput in = report_testing::LevelExample();
  // The shares of the blocks are taken of the 75 classified minutes: 30 gives 40.0% and 45 gives
  // 60.0%. The first block has no such share. Levels without calls, such as 10 and 50, end after
  // their percentage.
  EXPECT_EQ(ConnectionsThenTime(&in),
            Crlf({
                "Distribution of Calls - Time               " + kPeriod,
                std::string(79, '-'),
                " XX Unidentified Security Level:          8    8.0%",
                " ** Aborted Log-in/Access Denied          2    2.0%         Minutes/Call",
                " 10 Unverified                            0    0.0%",
                " 20 New members                          15   15.0%             15.0",
                "    Total Visitors Time:                 25   25.0%  ",
                "",
                " 30-40 Regular members                   30   30.0%             30.0",
                " 50 Sponsors                              0    0.0%",
                "    Total Members Time:                  30   30.0%   40.0% of Classified Time",
                "",
                "100 Sysop                                45   45.0%             45.0",
                "    Total Staff Time:                    45   45.0%   60.0% of Classified Time",
                "",
                "    Total Minutes Used:                 100   75.0% ( 75 ) Classified Time",
            }));
  // The fold is written into the caller's table, so the slot of level 30 holds the sum for 30-40
  // after the call.
  EXPECT_EQ(in.tables.level_minutes[30], 30);
}

TEST(TimeSection, WorkedExampleWithGraphicsEndsInWait) {
  ReportInput in = report_testing::LevelExample();
  in.options = report_testing::GraphicsOptions();
  // "@WAIT@" is added outside Crlf because no line end follows it. The second line is empty where
  // the plain report has its dashes.
  EXPECT_EQ(
      ConnectionsThenTime(&in),
      Crlf({
          "@X0E@PON@Distribution of Calls - Time               @X09" + kPeriod,
          "",
          "@X0C XX Unidentified Security Level:          8    8.0%",
          "@X03 ** Aborted Log-in/Access Denied          2    2.0%@X0B         Minutes/Call",
          "@X07 10 Unverified                            0    0.0%",
          "@X07 20 New members                          15   15.0%             15.0",
          "@X0F    Total Visitors Time:                 25   25.0%  ",
          "",
          "@X07 30-40 Regular members                   30   30.0%             30.0",
          "@X07 50 Sponsors                              0    0.0%",
          "@X0F    Total Members Time:                  30   30.0%  @X0A 40.0% of Classified Time",
          "",
          "@X07100 Sysop                                45   45.0%             45.0",
          "@X0F    Total Staff Time:                    45   45.0%  @X0A 60.0% of Classified Time",
          "",
          "@X0F    Total Minutes Used:                 100  @X0A 75.0% ( 75 ) Classified "
          "Time@POFF@",
      }) + "@WAIT@");
}

TEST(TimeSection, FormFeedEndsTheReportWithoutLineEnd) {
  ReportInput in = report_testing::LevelExample();
  in.options = report_testing::FormFeedOptions();
  std::string text = ConnectionsThenTime(&in);
  // The form feed is the last byte, unlike in the Summary section, where a line end comes after
  // it.
  std::string_view tail = "Classified Time\r\n\f";
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST(TimeSection, AbortedLineIsAlwaysWrittenAndUndefinedLineFollowsMinutes) {
  ReportInput in = report_testing::LevelExample();
  in.tables.level_minutes[0] = 0;
  in.totals.class_minutes[0] = 0;   // undefined levels with a call but no minutes
  // The total stays at 100 in spite of these changes, so 7 minutes are 7.0%. Whether the average
  // is written depends on the calls: level 20 has a call and gets 0.0, level 50 has none and gets
  // no column.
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

TEST(TimeSection, AverageTooWideForItsTemplate) {
  ReportInput in = report_testing::LevelExample();
  // One call gives an average of 12345.0, too wide for its template, so the number is written in
  // full behind a "%". The other minutes come to 55, which makes the total 12400 and the share
  // 99.6%.
  in.tables.level_minutes[100] = 12345;
  in.totals.class_minutes[3] = 12345;
  in.totals.total_minutes = 12400;
  std::string text = ConnectionsThenTime(&in);
  EXPECT_NE(
      text.find("100 Sysop                             12345   99.6%            %12345.0\r\n"),
      std::string::npos);
}

TEST(TimeSection, CountFormatSwitches) {
  // Grouped in Connections stays grouped here, even for 100 minutes.
  ReportInput in = report_testing::LevelExample();
  in.config.subcat_count = 3;
  // 27003 ÷ 3 = 9001 is just above 9000, so Connections switches to the grouped template. The 100
  // minutes of the Time section would not do so by themselves.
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
  many.totals.classified_minutes = 99975;
  // 99945 and the other 55 minutes make 100000, above the limit of 99999 on the total. The 5 calls
  // of Connections stay far below both limits.
  many.totals.total_minutes = 100000;
  // The first half left the variable grouped. Without this reset the check below would pass even
  // if the minutes caused no switch.
  count_format = kCountTemplate;
  text = ConnectionsThenTime(&many, &count_format);
  EXPECT_EQ(count_format, kGroupedCountTemplate);
  EXPECT_NE(text.find("100 Sysop                            99,945  "), std::string::npos);
  EXPECT_NE(text.find("    Total Minutes Used:             100,000  "), std::string::npos);
}

TEST(TimeSection, NegativeTotalsTakeTheirBranch) {
  // Minutes lines may hold negative values, so the classified minutes may
  // fall below 0: a block above subcategory 1 then leaves its classified part
  // out. Counts below 0 come only from a damaged history and are written as
  // for 0, in both sections.
  struct Case {
    const char* name;
    void (*change)(ReportInput*);
    std::vector<std::string> present;  // in the Connections and Time sections
    std::vector<std::string> absent;
  };
  // With negative classified minutes the next entry follows the block line without an empty line,
  // while the final totals line still shows the negative share, -5 ÷ 100 = -5.0%. With 0 the Time
  // section writes "No Classified Calls", the same words as Connections. A level with -1 calls
  // shows -20.0% of 5 calls there and no average here.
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
    ReportInput in = report_testing::LevelExample();
    c.change(&in);
    StringSink sink;
    ReportWriter writer(&sink);
    std::string_view count_format = kCountTemplate;
    // Both sections go into one sink here. A part listed as present may come from either of them,
    // while one listed as absent must appear in neither.
    WriteConnectionsSection(in.options, in.config, in.scan, in.totals, &in.tables, &count_format,
                            &writer);
    WriteTimeSection(in.options, in.config, in.scan, in.totals, &in.tables, &count_format, &writer);
    writer.Flush();
    const std::string& text = sink.bytes();
    for (const std::string& part : c.present) EXPECT_NE(text.find(part), std::string::npos) << part;
    for (const std::string& part : c.absent) EXPECT_EQ(text.find(part), std::string::npos) << part;
  }
}

TEST(TimeSection, NegativeClassifiedMinutesWithGraphicsLeaveOutTheColourToo) {
  ReportInput in = report_testing::LevelExample();
  in.options = report_testing::GraphicsOptions();
  in.totals.classified_minutes = -5;
  std::string text = ConnectionsThenTime(&in);
  // The colour code of the next entry follows the line end directly, so neither the "@X0A" that
  // leads the classified share nor an empty line is left behind.
  EXPECT_NE(text.find("\r\n@X0F    Total Members Time:                  30   30.0%  \r\n@X07100 "),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace tierlog
