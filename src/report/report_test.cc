/*
 * Runs WriteReport from end to end and compares the bytes the sink received. Whole reports are
 * held against golden files for three option sets. The other tests make it stop partway, through a
 * missing subcategory, a 0 / 0 or a failing sink, and check both the error number and what had
 * reached the sink by then.
 */
#include "report/report.h"

#include <gtest/gtest.h>

#include <string>

#include "common/error.h"
#include "report/report_header.h"
#include "report/summary_section.h"
#include "support/byte_sinks.h"
#include "support/expect_error.h"
#include "support/report_test_data.h"

namespace tierlog {
namespace {

using report_testing::ReportFixture;
using report_testing::ReportInput;
using report_testing::StringReport;
using report_testing::StringSink;

using test::ExpectError;

void Write(ReportInput* in, ByteSink* sink) {
  WriteReport(in->options, in->config, in->scan, in->totals, &in->tables, sink);
}

TEST(Report, WholeReportsOfTheLevelExampleMatchTheGoldenFiles) {
  struct Case {
    std::string_view golden;
    ReportOptions options;
  };
  const Case kCases[] = {
      {"levels.rpt", report_testing::PlainOptions()},
      {"levels-formfeed.rpt", report_testing::FormFeedOptions()},
      {"levels-graphics.rpt", report_testing::GraphicsOptions()},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.golden);
    // Each case gets a new input, as WriteReport has a writable pointer to the tables.
    ReportInput in = report_testing::LevelExample();
    in.options = c.options;
    StringSink sink;
    Write(&in, &sink);
    EXPECT_EQ(sink.bytes(), ReportFixture(c.golden));
    // The range 30-40 is folded into its first level only: the history,
    // written before, keeps the per-level values.
    EXPECT_EQ(in.tables.level_calls[30], 1);
    EXPECT_EQ(in.tables.level_calls[35], 1);
    EXPECT_EQ(in.tables.level_minutes[30], 30);
    EXPECT_EQ(in.tables.level_minutes[35], 30);
  }
}

TEST(Report, NoSubcategoryStopsAfterTheSummary) {
  ReportInput in = report_testing::LevelExample();
  in.config.subcat_count = 0;
  StringSink sink;
  ExpectError(11, [&] { Write(&in, &sink); });
  // Header and Summary only read their input, so `in` can serve again to build the expected bytes.
  // Equality shows that buffered text was flushed before the error went on.
  StringReport header_and_summary(&in);
  WriteReportHeader(*header_and_summary.context());
  WriteSummarySection(*header_and_summary.context());
  EXPECT_EQ(sink.bytes(), header_and_summary.bytes());
}

TEST(Report, NoCallsStopsInTheFirstSummaryRow) {
  ReportInput in = report_testing::LevelExample();
  in.totals.class_calls = {};
  in.totals.total_calls = 0;
  in.totals.classified_calls = 0;
  StringSink sink;
  ExpectError(6, [&] { Write(&in, &sink); });
  std::string text = sink.bytes();
  // The row breaks off after the count: its field and two literal blanks are out, but no
  // percentage follows.
  std::string tail = std::string(79, '-') + "\r\nTotal Visitors:             0  ";
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST(Report, SinkFailurePropagatesAndIsNotRetried) {
  // A report long enough to need several hand-overs: 256 entries.
  ReportInput in = report_testing::LevelExample();
  for (int level = 101; level < 256; ++level)
    report_testing::AddEntry(&in.config, level, 0, 3, "x");
  // The sink takes one hand-over and refuses the second. The flush after the failure finds an
  // empty buffer, so the count stays at 2.
  test::FailingSink sink(1, ErrorCode::kDiskFull);
  ExpectError(61, [&] { Write(&in, &sink); });
  EXPECT_EQ(sink.writes(), 2u);
  EXPECT_FALSE(sink.kept().empty());
}

}  // namespace
}  // namespace tierlog
