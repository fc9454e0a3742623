// The Summary section.
#include "report/summary_section.h"

#include <optional>

#include "report/section_rules.h"

namespace tierlog {
namespace {

// This template fills 7 columns and the class share 8, which the fixed texts and blanks below have
// to match to keep the columns in line.
constexpr std::string_view kShareOfTotal = "###.#_%_ ";
constexpr std::string_view kShareOfClass = "###.#_%_ _ ";

enum class RowKind { kInner, kClosing };

// A row's subcategory and its counts.
struct SummaryRow {
  int s;
  bool closing;
  int32_t calls;
  int32_t minutes;
};

// A count, then its share of the report's `total`.
void WriteWithShareOfTotal(ReportWriter* writer, int32_t count, int32_t total) {
  writer->Number(kCountTemplate, count);
  writer->Number(kShareOfTotal, Percent(count, total));
}

// Subcategory 0: no label, no positioning, no class columns.
void WriteUnclassifiedRow(const ReportContext& report, const SummaryRow& row) {
  ReportWriter* writer = report.writer;
  WriteWithShareOfTotal(writer, row.calls, report.totals.total_calls);
  if (!row.closing) writer->Text(report.options.ColorCode(7));
  WriteWithShareOfTotal(writer, row.minutes, report.totals.total_minutes);
  writer->LineEnd();
}

// The name, "Total " in front of subcategory 1's (and a ":" after it on an
// inner row), the others indented; then the calls column.
void WriteLabel(const ReportContext& report, const SummaryRow& row) {
  ReportWriter* writer = report.writer;
  writer->Text(report.options.ColorCode(7));
  if (row.s == 1) {
    writer->Text("Total ");
    writer->Text(SubcatNameOf(report.config, row.s));
    if (!row.closing) writer->Text(":");
  } else {
    writer->Blanks(6);
    writer->Text(SubcatNameOf(report.config, row.s));
  }
  writer->Tab(report.options.TabShift() + 23);
}

// Between the calls and the minutes: the calls' share of the classified
// calls; blank for subcategory 1, with an inner row's colour code in front
// of its minutes.
void WriteCallsShareOfClassified(const ReportContext& report, const SummaryRow& row) {
  const ReportOptions& options = report.options;
  ReportWriter* writer = report.writer;
  if (row.s == 1) {
    writer->Text(row.closing ? options.ColorCode(7) : options.ColorCode(3));
    writer->Blanks(8);
    if (!row.closing) writer->Text(options.ColorCode(7));
    return;
  }
  // A closing row ends this step with the colour code that an inner row
  // writes at the start of the next: the bytes are the same.
  writer->Text(options.ColorCode(3));
  if (std::optional<double> share = ShareOfClassified(row.calls, report.totals.classified_calls)) {
    writer->Number(kShareOfClass, *share);
  } else {
    writer->Text("  0.0%  ");
  }
  writer->Text(options.ColorCode(7));
}

// After the minutes: their share of the classified minutes and the minutes
// per call. Subcategory 1 has the minutes per call alone, only when it has
// calls, and then an empty line below its row.
void WriteMinutesShareAndPerCall(const ReportContext& report, const SummaryRow& row) {
  const ReportOptions& options = report.options;
  const Totals& totals = report.totals;
  ReportWriter* writer = report.writer;
  const std::optional<double> per_call = MinutesPerCall(row.minutes, row.calls);
  if (row.s == 1) {
    if (per_call) {
      writer->Blanks(10);
      writer->Number("###.#", *per_call);
      writer->LineEnd();
    }
    return;
  }
  writer->Text(options.ColorCode(3));
  if (std::optional<double> share = ShareOfClassified(row.minutes, totals.classified_minutes)) {
    writer->Number("###.#_%", *share);
  } else if (totals.classified_minutes == 0) {
    writer->Text("  0.0%");
  }
  writer->Text(options.ColorCode(7));
  if (per_call) {
    writer->Blanks(4);
    writer->Number("###.#", *per_call);
  } else {
    writer->Text("      0.0");
  }
}

// The row of subcategory `s`: inner rows carry a colour code in front of the
// minutes and, for subcategory 1, a ":" after the name.
void WriteRow(const ReportContext& report, int s, RowKind kind) {
  const SummaryRow row{s, kind == RowKind::kClosing, ClassCallsOf(report.totals, s),
                       ClassMinutesOf(report.totals, s)};
  if (s < 1) {
    WriteUnclassifiedRow(report, row);
    return;
  }
  WriteLabel(report, row);
  WriteWithShareOfTotal(report.writer, row.calls, report.totals.total_calls);
  WriteCallsShareOfClassified(report, row);
  WriteWithShareOfTotal(report.writer, row.minutes, report.totals.total_minutes);
  WriteMinutesShareAndPerCall(report, row);
  report.writer->LineEnd();
}

void WriteTotalClassified(const ReportContext& report) {
  const ReportOptions& options = report.options;
  const Totals& totals = report.totals;
  ReportWriter* writer = report.writer;
  writer->Text(options.ColorCode(3));
  writer->Text("Total Classified: ");
  writer->Tab(options.TabShift() + 23);
  WriteWithShareOfTotal(writer, totals.classified_calls, totals.total_calls);
  writer->Blanks(8);
  writer->Number(kCountTemplate, totals.classified_minutes);
  writer->Number("###.#_%", Percent(totals.classified_minutes, totals.total_minutes));
  if (std::optional<double> per_call =
          MinutesPerCall(totals.classified_minutes, totals.classified_calls)) {
    writer->Blanks(11);
    writer->Number("###.#", *per_call);
  } else {
    writer->Text("             0.0");
  }
  writer->LineEnd();
  writer->LineEnd();
}

void WriteTotalForReport(const ReportContext& report) {
  const ReportOptions& options = report.options;
  const Totals& totals = report.totals;
  ReportWriter* writer = report.writer;
  writer->Text(options.ColorCode(7));
  writer->Text("Total for report: ");
  writer->Tab(options.TabShift() + 23);
  // One blank and the 16-character text after the number take the 17 columns that the count's two
  // blanks, the share and the class column take in the rows, so the minutes line up.
  writer->Number("#######_ ", totals.total_calls);
  writer->Text("calls           ");
  writer->Text(options.ColorCode(7));
  writer->Number("#######", totals.total_minutes);
  writer->Text(" minutes           ");
  // No guard is needed for zero calls: the closing row has already divided by total_calls and
  // raised.
  writer->Number("###.#", Quotient(totals.total_minutes, totals.total_calls));
  // With colour codes and fewer than nine subcategories "@POFF@" gets a
  // line of its own.
  if (options.graphics && report.config.subcat_count < 9) writer->LineEnd();
  writer->Text(options.PauseOffText());
  writer->LineEnd();
  writer->Text(options.PageEndText());
  writer->Text(options.ClearText());
  writer->LineEnd();
}

}  // namespace

void WriteSummarySection(const ReportContext& report) {
  WalkEntries(
      report.config, nullptr,
      [&](int subcat, bool last) {
        WriteRow(report, subcat, last ? RowKind::kClosing : RowKind::kInner);
      },
      [](const ConfigEntry&, size_t) {});
  WriteTotalClassified(report);
  WriteTotalForReport(report);
}

}  // namespace tierlog
