// The rules the report sections share.
#include "report/section_rules.h"

#include <algorithm>

#include "common/error.h"
#include "common/rounding.h"

namespace tierlog {
namespace {

// Supplies the report sections with checked divisions, bounds-checked subcategory lookups and an
// ordered walk over the configured entries. The shares and averages here divide through Quotient,
// so a zero divisor raises instead of yielding an infinity or NaN. WalkEntries calls back to the
// section for entry lines and totals, and can fold ranges in the caller's table on the way. That
// fold changes the table in place, so a second folding walk would add the upper levels again.
bool IsSubcat(int subcat) { return subcat >= 0 && subcat <= kMaxSubcategories; }

}  // namespace

double Quotient(double numerator, double denominator) {
  if (denominator == 0) {
    Raise(numerator == 0 ? ErrorCode::kOverflow : ErrorCode::kDivisionByZero);
  }
  return numerator / denominator;
}

double Percent(double numerator, double denominator) {
  return Quotient(numerator, denominator) * 100;
}

// The guard keeps zero away from Quotient, so this cannot raise; a negative `classified` gives
// none as well.
std::optional<double> ShareOfClassified(int32_t value, int32_t classified) {
  if (classified > 0) return Percent(value, classified);
  return std::nullopt;
}

std::optional<double> MinutesPerCall(int32_t minutes, int32_t calls) {
  if (calls > 0) return Quotient(minutes, calls);
  return std::nullopt;
}

int32_t ClassValueOf(const std::array<int32_t, kMaxSubcategories + 1>& values, int subcat) {
  return IsSubcat(subcat) ? values[static_cast<size_t>(subcat)] : 0;
}

int32_t ClassCallsOf(const Totals& totals, int subcat) {
  return ClassValueOf(totals.class_calls, subcat);
}

int32_t ClassMinutesOf(const Totals& totals, int subcat) {
  return ClassValueOf(totals.class_minutes, subcat);
}

std::string_view SubcatNameOf(const ConfigData& config, int subcat) {
  return IsSubcat(subcat) ? config.subcat_name[static_cast<size_t>(subcat)] : std::string_view();
}

bool IsLevel(int level) { return level >= 0 && level < kLevelCount; }

std::string_view SwitchedCountFormat(std::string_view current, int32_t total, int subcat_count) {
  // Dividing first makes a zero subcat_count raise even for a total that the next test would
  // accept. With 5 subcategories, 45000 gives exactly 9000 and passes this test, while 45001
  // switches.
  if (Quotient(total, subcat_count) > 9000) return kGroupedCountTemplate;
  if (total > 99999) return kGroupedCountTemplate;
  return current;
}

void WriteSectionHeading(const ReportContext& report, std::string_view title) {
  const ReportOptions& options = report.options;
  ReportWriter* writer = report.writer;
  writer->Text(options.ColorCode(6));
  writer->Text(options.PauseOnText());
  writer->Text(title);
  writer->Text(options.ColorCode(2));
  writer->Text(report.scan.first_text.view());
  writer->Text(" to ");
  writer->Text(report.scan.last_text.view());
  writer->LineEnd();
  if (!options.graphics) writer->Repeat(79, '-');
  writer->LineEnd();
}

void WriteLevelText(const ConfigEntry& entry, ReportWriter* writer) {
  if (entry.range_end > 0) {
    writer->Number("###_-", entry.level);
    writer->Number(entry.range_end > 99 ? "###_ " : "##_ ", entry.range_end);
  } else {
    writer->Number("###_ ", entry.level);
  }
}

// Entries of subcategories 1, 1, 3 give entry, entry, total(1, false), entry, total(3, true): the
// skipped 2 gets no total, and a drop to a lower subcategory triggers none.
void WalkEntries(const ConfigData& config, std::array<int32_t, kLevelCount>* values,
                 const std::function<void(int subcat, bool last)>& total,
                 const std::function<void(const ConfigEntry& entry, size_t level)>& entry) {
  int previous = 1;
  int subcat = 0;
  for (const ConfigEntry& e : config.entries) {
    if (!IsLevel(e.level)) continue;
    const size_t level = static_cast<size_t>(e.level);
    subcat = config.level_class[level];
    if (values != nullptr) FoldRange(e, values);
    if (subcat > previous) total(previous, false);
    entry(e, level);
    previous = subcat;
  }
  // Passing `subcat` rather than `previous` matters without usable entries, where they are 0 and
  // 1.
  total(subcat, true);
}

// For level 10 and range_end 12, slot 10 gains slots 11 and 12, which keep their own values. Each
// partial sum is stored, so those made before an overflow remain.
void FoldRange(const ConfigEntry& entry, std::array<int32_t, kLevelCount>* table) {
  if (!IsLevel(entry.level) || entry.range_end <= 0) return;
  size_t first = static_cast<size_t>(entry.level);
  size_t last = std::min(static_cast<size_t>(entry.range_end), table->size() - 1);
  for (size_t x = first + 1; x <= last; ++x)
    (*table)[first] = CheckedAdd((*table)[first], (*table)[x]);
}

}  // namespace tierlog
