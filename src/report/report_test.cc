#include "report/report.h"

#include <gtest/gtest.h>

#include <string>

#include "common/error.h"
#include "report/report_header.h"
#include "report/summary_section.h"
#include "support/report_test_data.h"

namespace tierlog {
namespace {

using report_testing::ReportInput;
using report_testing::StringSink;

std::string HeaderAndSummary(const ReportInput& in) {
  StringSink sink;
  ReportWriter writer(&sink);
  WriteReportHeader(in.options, in.config, in.scan, &writer);
  WriteSummarySection(in.options, in.config, in.totals, &writer);
  writer.Flush();
  return sink.bytes();
}

ErrorCode WriteFailing(ReportInput* in, StringSink* sink) {
  try {
    WriteReport(in->options, in->config, in->scan, in->totals, &in->tables, sink);
  } catch (const Error& e) {
    return e.code();
  }
  ADD_FAILURE() << "no error";
  return ErrorCode::kIllegalFunctionCall;
}

TEST(Report, SectionsInOnePass) {
  for (const RunOptions& options :
       {report_testing::PlainOptions(), report_testing::GraphicsOptions()}) {
    ReportInput in = report_testing::LevelExample();
    in.options = options;
    in.config.report_title = "Sample BBS";
    StringSink sink;
    WriteReport(in.options, in.config, in.scan, in.totals, &in.tables, &sink);
    const std::string& text = sink.bytes();
    size_t summary = text.find("Distribution of Calls - Summary");
    size_t connections = text.find("Distribution of Calls - Connections");
    size_t time = text.find("Distribution of Calls - Time");
    EXPECT_LT(summary, connections);
    EXPECT_LT(connections, time);
    EXPECT_NE(time, std::string::npos);
    // The Connections heading starts right after the Summary's page-end line.
    std::string page_end = options.page_end_text + options.clear_text + "\r\n" +
                           options.color_code[6] + options.pause_on_text;
    EXPECT_EQ(text.substr(connections - page_end.size(), page_end.size()), page_end);
    if (options.colors_on()) {
      EXPECT_EQ(text.substr(text.size() - 14), "@POFF@\r\n@WAIT@");
    } else {
      EXPECT_EQ(text.substr(text.size() - 17), "Classified Time\r\n");
    }
  }
}

TEST(Report, NoSubcategoryStopsAfterTheSummary) {
  ReportInput in = report_testing::LevelExample();
  in.config.subcat_count = 0;
  StringSink sink;
  EXPECT_EQ(WriteFailing(&in, &sink), ErrorCode::kDivisionByZero);
  EXPECT_EQ(sink.bytes(), HeaderAndSummary(in));
}

TEST(Report, NoCallsStopsInTheFirstSummaryRow) {
  ReportInput in = report_testing::LevelExample();
  in.totals.class_calls = {};
  in.totals.total_calls = 0;
  in.totals.classified_calls = 0;
  StringSink sink;
  EXPECT_EQ(WriteFailing(&in, &sink), ErrorCode::kOverflow);
  std::string text = sink.bytes();
  std::string tail = std::string(79, '-') + "\r\nTotal Visitors:             0  ";
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

class FailAfterSink : public ByteSink {
 public:
  void Write(std::string_view bytes) override {
    ++writes;
    if (writes > 1) Raise(ErrorCode::kDiskFull);
    kept += bytes;
  }
  int writes = 0;
  std::string kept;
};

TEST(Report, SinkFailurePropagatesAndIsNotRetried) {
  // A report long enough to need several hand-overs: 256 entries.
  ReportInput in = report_testing::LevelExample();
  for (int level = 101; level < 256; ++level)
    report_testing::AddEntry(&in.config, level, 0, 3, "x");
  FailAfterSink sink;
  try {
    WriteReport(in.options, in.config, in.scan, in.totals, &in.tables, &sink);
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), ErrorCode::kDiskFull);
  }
  EXPECT_EQ(sink.writes, 2);
  EXPECT_FALSE(sink.kept.empty());
}

}  // namespace
}  // namespace tierlog
