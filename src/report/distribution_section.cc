// The shared writer of the Connections and Time sections.
#include "report/distribution_section.h"

#include "report/section_parts.h"

namespace tierlog {
namespace {

constexpr std::string_view kShare = "###.#_%";

// What every line of one section writes with: the section's description,
// its totals and the current count template.
struct SectionContext {
  const DistributionSection& section;
  const ReportOptions& options;
  const ConfigData& config;
  const Totals& totals;
  std::string_view counts;
  ReportWriter* writer;

  int32_t Total() const { return totals.*section.total; }
  int32_t Classified() const { return totals.*section.classified; }

  // From the count column on: `value` under the count template, then its
  // share of the section's total under `share_template`.
  void CountAndShare(int32_t value, std::string_view share_template) const {
    writer->Tab(options.TabShift() + 37);
    writer->Number(counts, value);
    writer->Number(share_template, Percent(value, Total()));
  }
};

// The total line of subcategory `s`, with the empty line after it for s of
// 1 and above.
void WriteBlock(const SectionContext& c, int s) {
  ReportWriter* writer = c.writer;
  int32_t value = ClassValueOf(c.totals.*c.section.class_values, s);
  writer->Text(c.options.ColorCode(7));
  writer->Text("    Total ");
  writer->Text(SubcatNameOf(c.config, s));
  writer->Text(c.section.block_label);
  c.CountAndShare(value, "###.#_%_ _ ");
  if (s == 1) writer->LineEnd();
  if (s > 1 && !(c.Classified() < 0 && c.section.omit_negative_classified)) {
    writer->Text(c.options.ColorCode(3));
    if (c.Classified() > 0) {
      writer->Number(c.section.classified_share, Percent(value, c.Classified()));
    } else {
      writer->Text("  No Classified Calls");
    }
    writer->LineEnd();
  }
  // The empty line after the block; the total line's own end where nothing
  // above ended it (subcategory 0, a classified part left out).
  writer->LineEnd();
}

void WriteAbortedLine(const SectionContext& c, int32_t aborted, int16_t new_users) {
  ReportWriter* writer = c.writer;
  bool with_new_users = c.section.aborted_line == AbortedLine::kWithNewUsers;
  if (with_new_users && aborted <= 0) return;
  writer->Text(c.options.ColorCode(0));
  writer->Text(" ** Aborted Log-in/Access Denied");
  c.CountAndShare(aborted, kShare);
  if (!with_new_users) {
    writer->Text(c.options.ColorCode(4));
    writer->Text("         Minutes/Call");
  } else if (new_users > 0) {
    writer->Text("   ");
    writer->Number("####", new_users);
    writer->Text(new_users == 1 ? " was NEW USER" : " were NEW USER");
  }
  writer->LineEnd();
}

}  // namespace

void WriteDistributionSection(const DistributionSection& section, const ReportOptions& options,
                              const ConfigData& config, const ScanState& scan, const Totals& totals,
                              LevelTables* tables, std::string_view* count_format,
                              ReportWriter* writer) {
  *count_format = SwitchedCountFormat(*count_format, totals.*section.total, config.subcat_count);
  const SectionContext c{section, options, config, totals, *count_format, writer};
  std::array<int32_t, kLevelCount>& values = tables->*section.level_values;

  WriteSectionHeading(options, section.title, scan, writer);

  int32_t undefined = (totals.*section.class_values)[0];
  if (undefined > 0) {
    writer->Text(options.ColorCode(5));
    writer->Text(" XX Unidentified Security Level: ");
    c.CountAndShare(undefined, kShare);
    writer->LineEnd();
  }

  WriteAbortedLine(c, values[0], tables->new_user_aborts);

  int previous = 1;
  int subcat = 0;
  for (const ConfigEntry& entry : config.entries) {
    if (!IsLevel(entry.level)) continue;
    size_t level = static_cast<size_t>(entry.level);
    subcat = config.level_class[level];
    FoldRange(entry, &values);
    if (subcat > previous) WriteBlock(c, previous);
    writer->Text(options.ColorCode(1));
    WriteLevelText(entry, writer);
    writer->Text(config.level_desc[level].view());
    c.CountAndShare(values[level], kShare);
    int32_t calls = tables->level_calls[level];
    if (section.minutes_per_call && calls > 0) {
      writer->Blanks(12);
      writer->Number("###.#", Quotient(values[level], calls));
    }
    writer->LineEnd();
    previous = subcat;
  }
  WriteBlock(c, subcat);

  writer->Text(options.ColorCode(7));
  writer->Text(section.totals_label);
  writer->Tab(options.TabShift() + 37);
  writer->Number(c.counts, c.Total());
  writer->Text(options.ColorCode(3));
  writer->Number("###.#_%_ ", Percent(c.Classified(), c.Total()));
  writer->Text("(");
  writer->Plain(c.Classified());
  writer->Text(section.classified_text);
  writer->Text(options.PauseOffText());
  writer->LineEnd();

  writer->Text(options.PageEndText());
  if (section.ends_report) return;
  writer->Text(options.ClearText());
  writer->LineEnd();
}

}  // namespace tierlog
