// The Summary section.
#include "report/summary_section.h"

#include "report/section_rules.h"

namespace tierlog {
namespace {

// This template fills 7 columns and the class share 8, which the fixed texts and blanks below have
// to match to keep the columns in line.
constexpr std::string_view kShareOfTotal = "###.#_%_ ";
constexpr std::string_view kShareOfClass = "###.#_%_ _ ";

enum class RowKind { kInner, kClosing };

// The row of subcategory `s`: inner rows carry a colour code in front of the
// minutes and, for subcategory 1, a ":" after the name.
void WriteRow(const ReportContext& report, int s, RowKind kind) {
  const ReportOptions& options = report.options;
  const Totals& totals = report.totals;
  ReportWriter* writer = report.writer;
  bool closing = kind == RowKind::kClosing;
  // The lookups give 0 and an empty name for a number outside the tables, so a row can be written
  // for any s.
  int32_t calls = ClassCallsOf(totals, s);
  int32_t minutes = ClassMinutesOf(totals, s);

  if (s < 1) {
    // Subcategory 0: no label, no positioning, no class columns.
    writer->Number(kCountTemplate, calls);
    writer->Number(kShareOfTotal, Percent(calls, totals.total_calls));
    if (!closing) writer->Text(options.ColorCode(7));
    writer->Number(kCountTemplate, minutes);
    writer->Number(kShareOfTotal, Percent(minutes, totals.total_minutes));
    writer->LineEnd();
    return;
  }

  writer->Text(options.ColorCode(7));
  if (s == 1) {
    writer->Text("Total ");
    writer->Text(SubcatNameOf(report.config, s));
    if (!closing) writer->Text(":");
  } else {
    // Six blanks take the width of "Total ", so the names start in the same column.
    writer->Blanks(6);
    writer->Text(SubcatNameOf(report.config, s));
  }
  writer->Tab(options.TabShift() + 23);
  writer->Number(kCountTemplate, calls);
  writer->Number(kShareOfTotal, Percent(calls, totals.total_calls));

  if (s == 1) {
    writer->Text(closing ? options.ColorCode(7) : options.ColorCode(3));
    // Subcategory 1 has no class share; eight blanks hold the place of that column.
    writer->Blanks(8);
    if (!closing) writer->Text(options.ColorCode(7));
  } else {
    // A closing row ends this step with the colour code that an inner row
    // writes at the start of the next: the bytes are the same.
    writer->Text(options.ColorCode(3));
    // Testing for above 0 keeps a zero divisor away from Percent. A zero or negative total gets
    // the fixed text, which is as wide as the template.
    if (totals.classified_calls > 0) {
      writer->Number(kShareOfClass, Percent(calls, totals.classified_calls));
    } else {
      writer->Text("  0.0%  ");
    }
    writer->Text(options.ColorCode(7));
  }
  writer->Number(kCountTemplate, minutes);
  writer->Number(kShareOfTotal, Percent(minutes, totals.total_minutes));

  if (s == 1) {
    // With calls, the line end here and the one at the bottom leave an empty line after the row.
    // Without calls the average is skipped, which also avoids a division by 0, and the next row
    // follows directly.
    if (calls > 0) {
      writer->Blanks(10);
      writer->Number("###.#", Quotient(minutes, calls));
      writer->LineEnd();
    }
  } else {
    writer->Text(options.ColorCode(3));
    if (totals.classified_minutes > 0) {
      // A negative classified total writes neither number nor fixed text, so the average moves six
      // columns to the left.
      writer->Number("###.#_%", Percent(minutes, totals.classified_minutes));
    } else if (totals.classified_minutes == 0) {
      writer->Text("  0.0%");
    }
    writer->Text(options.ColorCode(7));
    if (calls > 0) {
      // Four blanks and a five-column number are as wide as the nine-character text in the other
      // branch.
      writer->Blanks(4);
      writer->Number("###.#", Quotient(minutes, calls));
    } else {
      writer->Text("      0.0");
    }
  }
  writer->LineEnd();
}

void WriteTotalClassified(const ReportContext& report) {
  const ReportOptions& options = report.options;
  const Totals& totals = report.totals;
  ReportWriter* writer = report.writer;
  writer->Text(options.ColorCode(3));
  writer->Text("Total Classified: ");
  writer->Tab(options.TabShift() + 23);
  writer->Number(kCountTemplate, totals.classified_calls);
  writer->Number(kShareOfTotal, Percent(totals.classified_calls, totals.total_calls));
  writer->Blanks(8);
  writer->Number(kCountTemplate, totals.classified_minutes);
  // The share is one column narrower here than in the rows. The 11 blanks after it, against 10 in
  // the row of subcategory 1, bring the average to the same column.
  writer->Number("###.#_%", Percent(totals.classified_minutes, totals.total_minutes));
  if (totals.classified_calls > 0) {
    writer->Blanks(11);
    writer->Number("###.#", Quotient(totals.classified_minutes, totals.classified_calls));
  } else {
    writer->Text("             0.0");
  }
  writer->LineEnd();
  // The second line end leaves an empty line before the report total.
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
  const ConfigData& config = report.config;
  // Starting at 1 makes a first entry in subcategory 2 write the row of subcategory 1 before its
  // own, while a first entry in 1 writes nothing yet.
  int row_subcat = 1;
  int entry_subcat = 0;
  for (const ConfigEntry& entry : config.entries) {
    if (!IsLevel(entry.level)) continue;
    // The subcategory is looked up by the entry's low level, so a range counts under whatever
    // subcategory the table gives its first level. The level check above keeps the index inside
    // the table.
    entry_subcat = config.level_class[static_cast<size_t>(entry.level)];
    if (entry_subcat > row_subcat) {
      WriteRow(report, row_subcat, RowKind::kInner);
    }
    // The value is taken over on a fall as well. For the subcategories 1, 2, 1, 3 the row of 1 is
    // written twice, 2 gets none and 3 closes.
    row_subcat = entry_subcat;
  }
  WriteRow(report, entry_subcat, RowKind::kClosing);
  WriteTotalClassified(report);
  WriteTotalForReport(report);
}

}  // namespace tierlog
