// The report header.
#include "report/report_header.h"

#include <string>

#include "common/program_texts.h"
#include "common/rounding.h"
#include "common/version.h"

namespace tierlog {

// Length 57 gives 11.5 and column 12, length 59 gives 10.5 and column 10, before the shift.
int TitleColumn(size_t length, int tab_shift) {
  // A title is at most 60 characters; a longer one only moves the start
  // further left, and TAB treats a column below 1 as 1.
  double half = (80.0 - static_cast<double>(length)) / 2.0;
  // The clamp keeps the value within the range of int before the cast.
  return tab_shift + static_cast<int>(RoundHalfEven(half < -1e6 ? -1e6 : half));
}

void WriteReportHeader(const ReportContext& report) {
  const ReportOptions& options = report.options;
  const std::string& title = report.config.report_title;
  ReportWriter* writer = report.writer;
  // A colour code in front of a line moves the writer's counter by 4, so an absolute Tab column on
  // such a line needs the shift to look the same on screen. Blanks counts from where it stands and
  // does not.
  int shift = options.TabShift();

  writer->Text(options.ClearText());
  writer->Text(options.PauseOnText());
  writer->Text(options.ColorCode(7));
  writer->Blanks(10);
  writer->Text(kReportTitleText);
  writer->LineEnd();

  writer->Text(options.ColorCode(1));
  writer->Blanks(19);
  writer->Text("Version ");
  writer->Text(kVersionText);
  writer->Text(" ");
  writer->Text(kCopyrightNotice);
  writer->LineEnd();

  if (!title.empty()) {
    writer->Text(options.ColorCode(6));
    writer->Tab(TitleColumn(title.size(), shift));
    writer->Text(title);
    writer->LineEnd();
  }

  writer->LineEnd();

  writer->Text(options.ColorCode(6));
  writer->Text("Distribution of Calls - Summary");
  // The title is 31 characters long, so 12 blanks follow with or without graphics. The second
  // colour code comes after the Tab and needs no shift.
  writer->Tab(shift + 44);
  writer->Text(options.ColorCode(2));
  writer->Text(report.scan.first_text.view());
  writer->Text(" to ");
  writer->Text(report.scan.last_text.view());
  writer->LineEnd();

  writer->LineEnd();

  writer->Text(options.ColorCode(4));
  writer->Tab(shift + 23);
  writer->Text("  Calls   *Percent of*     Time   *Percent of*   Minutes");
  writer->LineEnd();

  writer->Text(options.ColorCode(4));
  writer->Tab(shift + 23);
  writer->Text("          Total  Class            Total  Class   perCall");
  writer->LineEnd();

  writer->Text(options.ColorCode(0));
  writer->Repeat(79, '-');
  writer->LineEnd();
}

}  // namespace tierlog
