/*
 * Checks the header byte for byte. A helper fills a report input with the given options and title
 * and a period, runs WriteReportHeader over it and returns the text, which the tests compare with
 * lines written out by hand, both plain and with colour codes. The rounding of the title column is
 * tested directly on TitleColumn.
 */
#include "report/report_header.h"

#include <gtest/gtest.h>

#include <string>

#include "common/version.h"
#include "support/report_test_data.h"

namespace tierlog {
namespace {

using report_testing::Crlf;
using report_testing::GraphicsOptions;
using report_testing::PlainOptions;

TEST(ReportHeader, TitleColumnRoundsHalvesToEven) {
  struct Case {
    size_t length;
    int column;
  };
  // Lengths 59 and 57 give 10.5 and 11.5, which go to 10 and 12; rounding half up would turn the
  // first into 11. Lengths 17, 16 and 15 meet at 32 from 31.5, 32 and 32.5.
  const Case kCases[] = {{60, 10}, {59, 10}, {58, 11}, {57, 12}, {17, 32},
                         {16, 32}, {15, 32}, {1, 40},  {0, 40}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.length);
    EXPECT_EQ(TitleColumn(c.length, 0), c.column);
    EXPECT_EQ(TitleColumn(c.length, 4), c.column + 4);
  }
  // Longer than any configured title: a column below 1, which TAB takes as 1.
  EXPECT_EQ(TitleColumn(200, 0), -60);
}

std::string Header(const ReportOptions& options, std::string_view title) {
  report_testing::ReportInput in;
  in.options = options;
  in.config.report_title = title;
  report_testing::SetPeriod(&in.scan);
  report_testing::StringReport report(&in);
  WriteReportHeader(*report.context());
  return report.bytes();
}

const std::string kHeadings[] = {
    "  Calls   *Percent of*     Time   *Percent of*   Minutes",
    "          Total  Class            Total  Class   perCall",
};

TEST(ReportHeader, PlainHeaderLines) {
  // A title of ten characters starts at column 35, hence 34 blanks; the headings start at column
  // 23, hence 22.
  EXPECT_EQ(Header(PlainOptions(), "Sample BBS"),
            Crlf({
                "          PCBoard 14.5 Caller Log Security Level Distribution Report",
                "                   Version " + std::string(kVersionText) +
                    " Copyright 2026 TIERLOG authors",
                std::string(34, ' ') + "Sample BBS",
                "",
                "Distribution of Calls - Summary            01-15-91 (14:22) to 01-16-91 (11:30)",
                "",
                std::string(22, ' ') + kHeadings[0],
                std::string(22, ' ') + kHeadings[1],
                std::string(79, '-'),
            }));
}

TEST(ReportHeader, GraphicsHeaderShiftsColumnsByTheColourCode) {
  // Sixty characters give column 10, shifted to 14. The colour code takes four of the 13 places
  // before it, so nine blanks remain.
  std::string title(60, 'T');
  EXPECT_EQ(
      Header(GraphicsOptions(), title),
      Crlf({
          "@CLS@@PON@@X0F          PCBoard 14.5 Caller Log Security Level Distribution Report",
          "@X07                   Version " + std::string(kVersionText) +
              " Copyright 2026 TIERLOG authors",
          "@X0E         " + title,
          "",
          "@X0EDistribution of Calls - Summary            @X0901-15-91 (14:22) to 01-16-91 (11:30)",
          "",
          "@X0B" + std::string(22, ' ') + kHeadings[0],
          "@X0B" + std::string(22, ' ') + kHeadings[1],
          "@X03" + std::string(79, '-'),
      }));
}

TEST(ReportHeader, EmptyTitleLeavesOutItsLine) {
  std::string header = Header(PlainOptions(), "");
  // The one empty line here is the separator, which is written with or without a title.
  EXPECT_NE(header.find("authors\r\n\r\nDistribution of Calls - Summary"), std::string::npos);
  // A 17-character title starts in column 32, like one of 15 or 16.
  header = Header(PlainOptions(), "Seventeen chars!!");
  EXPECT_NE(header.find("\r\n" + std::string(31, ' ') + "Seventeen chars!!\r\n"),
            std::string::npos);
}

}  // namespace
}  // namespace tierlog
