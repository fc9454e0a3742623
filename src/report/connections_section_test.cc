/*
 * Runs the Connections section over small hand-built inputs and compares the bytes it writes with
 * the expected report lines. Most tests take a ready example or a bare input, change the counts or
 * options they are about, and go through the Connections helpers, which collect the output in
 * memory. Level counts and totals are separate fields that the tests set by hand, so a changed
 * count usually needs its totals changed too. The section alters the level table as it writes, so
 * each input serves a single run. The division error is tested without the helpers, because the
 * output must still be readable after the throw.
 */
#include "report/connections_section.h"

#include <gtest/gtest.h>

#include <string>

#include "common/error.h"
#include "report/section_parts.h"
#include "support/report_test_data.h"

namespace tierlog {
namespace {

using report_testing::AddEntry;
using report_testing::Crlf;
using report_testing::ReportInput;
using report_testing::StringSink;

// Changes in->tables and possibly *count_format, which the caller can inspect afterwards. The
// flush comes before the sink is read, so nothing the writer may still hold is missing from the
// result.
std::string Connections(ReportInput* in, std::string_view* count_format) {
  StringSink sink;
  ReportWriter writer(&sink);
  WriteConnectionsSection(in->options, in->config, in->scan, in->totals, &in->tables, count_format,
                          &writer);
  writer.Flush();
  return sink.bytes();
}

// For tests that do not look at the count format: each call starts from the plain template, and a
// switch is lost with the local variable.
std::string Connections(ReportInput* in) {
  std::string_view count_format = kCountTemplate;
  return Connections(in, &count_format);
}

// The 43 characters of the padded title and these 36 make 79, the width of the separator line.
const std::string kPeriod = "01-15-91 (14:22) to 01-16-91 (11:30)";

// Five calls in all, so one call is 20.0%. The Visitors block counts the unidentified call and the
// aborted one along with level 20, giving 3 or 60.0%, and has no classified share. Members and
// Staff hold the 2 classified calls, so each has 1 of 2, 50.0%.
TEST(ConnectionsSection, WorkedExample) {
  ReportInput in = report_testing::LevelExample();
  EXPECT_EQ(Connections(&in),
            Crlf({
                "Distribution of Calls - Connections        " + kPeriod,
                std::string(79, '-'),
                " XX Unidentified Security Level:          1   20.0%",
                " ** Aborted Log-in/Access Denied          1   20.0%      1 was NEW USER",
                " 10 Unverified                            0    0.0%",
                " 20 New members                           1   20.0%",
                "    Total Visitors Calls:                 3   60.0%  ",
                "",
                " 30-40 Regular members                    1   20.0%",
                " 50 Sponsors                              0    0.0%",
                "    Total Members Calls:                  1   20.0%   50.0% of Classified Calls",
                "",
                "100 Sysop                                 1   20.0%",
                "    Total Staff Calls:                    1   20.0%   50.0% of Classified Calls",
                "",
                "    Total Calls Processed:                5   40.0% ( 2 ) Classified Calls",
                "",
            }));
  // The range's calls are folded into its first level only.
  EXPECT_EQ(in.tables.level_calls[30], 1);
  // Level 35 keeps its own count after the fold, so adding up the table now would count that call
  // twice.
  EXPECT_EQ(in.tables.level_calls[35], 1);
}

// The same figures as in the plain example. The separator gives way to an empty line, each text
// line starts with a color code, and a further code stands before the classified share. The @PON@
// in the title line is matched by @POFF@ at the end of the totals line.
TEST(ConnectionsSection, WorkedExampleWithGraphics) {
  ReportInput in = report_testing::LevelExample();
  in.options = report_testing::GraphicsOptions();
  EXPECT_EQ(
      Connections(&in),
      Crlf({
          "@X0E@PON@Distribution of Calls - Connections        @X09" + kPeriod,
          "",
          "@X0C XX Unidentified Security Level:          1   20.0%",
          "@X03 ** Aborted Log-in/Access Denied          1   20.0%      1 was NEW USER",
          "@X07 10 Unverified                            0    0.0%",
          "@X07 20 New members                           1   20.0%",
          "@X0F    Total Visitors Calls:                 3   60.0%  ",
          "",
          "@X07 30-40 Regular members                    1   20.0%",
          "@X07 50 Sponsors                              0    0.0%",
          "@X0F    Total Members Calls:                  1   20.0%  @X0A 50.0% of Classified Calls",
          "",
          "@X07100 Sysop                                 1   20.0%",
          "@X0F    Total Staff Calls:                    1   20.0%  @X0A 50.0% of Classified Calls",
          "",
          "@X0F    Total Calls Processed:                5  @X0A 40.0% ( 2 ) Classified "
          "Calls@POFF@",
          "@WAIT@@CLS@",
      }));
}

TEST(ConnectionsSection, FormFeedPageEnd) {
  ReportInput in = report_testing::LevelExample();
  in.options = report_testing::FormFeedOptions();
  std::string text = Connections(&in);
  // The form feed has a line of its own in place of the empty line that ends the plain report.
  std::string_view tail = "Classified Calls\r\n\f\r\n";
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

// Subcategories 1 to 3 named One, Two, Three with s calls each and
// undefined levels with 4; the lines between the separator and the totals.
std::string EntryLines(void (*build)(ReportInput*)) {
  ReportInput in;
  in.config.subcat_name = {"", "One", "Two", "Three"};
  in.config.subcat_count = 3;
  in.totals.class_calls = {0, 1, 2, 3};
  in.totals.total_calls = 10;
  // Subcategories 2 and 3 make up the classified calls, 2 + 3 = 5. The block of Two therefore
  // shows 20.0% of 10 calls and 40.0% of 5.
  in.totals.classified_calls = 5;
  // Runs after the defaults are set, so that a case can override them.
  build(&in);
  std::string text = Connections(&in);
  // Finds the last three dashes of the separator with their line end, and the 5 skips those
  // characters. This relies on the plain options, since the graphics form has no separator.
  size_t from = text.find("---\r\n") + 5;
  return text.substr(from, text.find("    Total Calls Processed:") - from);
}

TEST(ConnectionsSection, BlocksFollowTheEntriesSubcategories) {
  struct Case {
    std::string_view name;
    void (*build)(ReportInput*);
    std::string expected;
  };
  // A block is written when an entry's subcategory is higher than that of the entry before it, and
  // once more after the last entry. Subcategories jumped over get no block, as the step from 0 to
  // 3 shows. A first entry in subcategory 2 is treated as if subcategory 1 had come before it.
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
         // Gives both the XX line and the block of subcategory 0 their 4 of 10 calls; the cases
         // that leave this at 0 get no XX line.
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
         // Subcategory 4 lies beyond subcat_count, yet its block is still written, with an empty
         // name and a classified share of 0 of 5.
         AddEntry(&in->config, 40, 0, 4, "Fourth");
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
         AddEntry(&in->config, 20, 0, 2, "Second");
         // Going from 2 down to 1 writes nothing, but the next entry rises to 2 again and so
         // repeats the block of One.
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

TEST(ConnectionsSection, AbortedLineAndRangeFromLevelZero) {
  ReportInput in = report_testing::LevelExample();
  in.config.entries[0] = {0, 10};  // the range 0-10 takes the aborted log-ins
  in.config.level_desc[0].Assign("Nobody yet");
  // Level 0 feeds two lines: the aborted line shows its 3 calls alone, 30.0% of 10, while the
  // range adds the 2 of level 5 and shows 5, or 50.0%.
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
  // The example's one new user stays counted, which shows that the line depends on the calls of
  // level 0.
  none.tables.level_calls[0] = 0;
  EXPECT_EQ(Connections(&none).find("Aborted"), std::string::npos);
}

TEST(ConnectionsSection, NoClassifiedCalls) {
  ReportInput in = report_testing::LevelExample();
  // The block then prints words instead of a share, as there is nothing to divide by. The totals
  // line divides by all calls and still shows 0.0%.
  in.totals.classified_calls = 0;
  std::string text = Connections(&in);
  EXPECT_NE(
      text.find("    Total Members Calls:                  1   20.0%    No Classified Calls\r\n"),
      std::string::npos);
  EXPECT_NE(
      text.find("    Total Calls Processed:                5    0.0% ( 0 ) Classified Calls\r\n"),
      std::string::npos);
}

TEST(ConnectionsSection, LargeTotalsSwitchToGroupedCounts) {
  ReportInput in = report_testing::LevelExample();
  // With the unidentified and the aborted call this makes 99998 for Visitors, and one call each
  // for Members and Staff brings the total to 100000. The share of 99.996% rounds to 100.0%.
  in.tables.level_calls[20] = 99996;
  in.totals.class_calls[1] = 99998;
  in.totals.total_calls = 100000;
  std::string_view count_format = kCountTemplate;
  std::string text = Connections(&in, &count_format);
  EXPECT_EQ(count_format, kGroupedCountTemplate);
  // The format is chosen before any line is written, so this five-digit count is grouped as well.
  EXPECT_NE(text.find(" 20 New members                      99,996  100.0%\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("    Total Calls Processed:          100,000  "), std::string::npos);
}

TEST(ConnectionsSection, NoSubcategoryIsDivisionByZeroBeforeAnything) {
  ReportInput in = report_testing::LevelExample();
  in.config.subcat_count = 0;
  StringSink sink;
  ReportWriter writer(&sink);
  std::string_view count_format = kCountTemplate;
  try {
    WriteConnectionsSection(in.options, in.config, in.scan, in.totals, &in.tables, &count_format,
                            &writer);
    // Reached only if the call returns without throwing.
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), ErrorCode::kDivisionByZero);
  }
  // Flushed before the check, so that any output begun ahead of the error would show up in the
  // sink.
  writer.Flush();
  EXPECT_EQ(sink.bytes(), "");
}

}  // namespace
}  // namespace tierlog
