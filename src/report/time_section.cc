// The Time section and the report end.
#include "report/time_section.h"

#include "report/section_parts.h"

namespace tierlog {
namespace {

constexpr std::string_view kShare = "###.#_%";

// The total line of subcategory `s`, with the empty line after it for s of
// 1 and above.
void WriteBlock(const RunOptions& options, const ConfigData& config, const Totals& totals,
                std::string_view count_format, int s, ReportWriter* writer) {
  const auto& cc = options.color_code;
  int32_t minutes = ClassMinutesOf(totals, s);
  writer->Text(cc[7]);
  writer->Text("    Total ");
  writer->Text(SubcatNameOf(config, s));
  writer->Text(" Time:");
  writer->Tab(options.tab_shift + 37);
  writer->Number(count_format, minutes);
  writer->Number("###.#_%_ _ ", Percent(minutes, totals.total_minutes));
  if (s == 1) writer->LineEnd();
  if (s > 1) {
    writer->Text(cc[3]);
    if (totals.classified_minutes > 0) {
      writer->Number("###.#_%_ _o_f_ _C_l_a_s_s_i_f_i_e_d_ _T_i_m_e",
                     Percent(minutes, totals.classified_minutes));
    } else {
      writer->Text("  No Classified Calls");
    }
    writer->LineEnd();
  }
  writer->LineEnd();
}

}  // namespace

void WriteTimeSection(const RunOptions& options, const ConfigData& config,
                      const ScanState& scan, const Totals& totals, LevelTables* tables,
                      std::string_view* count_format, ReportWriter* writer) {
  const auto& cc = options.color_code;
  int column = options.tab_shift + 37;
  *count_format = SwitchedCountFormat(*count_format, totals.total_minutes, config.subcat_count);
  std::string_view counts = *count_format;

  WriteSectionHeading(options, "Distribution of Calls - Time               ", scan, writer);

  int32_t undefined = totals.class_minutes[0];
  if (undefined > 0) {
    writer->Text(cc[5]);
    writer->Text(" XX Unidentified Security Level: ");
    writer->Tab(column);
    writer->Number(counts, undefined);
    writer->Number(kShare, Percent(undefined, totals.total_minutes));
    writer->LineEnd();
  }

  int32_t aborted = tables->level_minutes[0];
  writer->Text(cc[0]);
  writer->Text(" ** Aborted Log-in/Access Denied");
  writer->Tab(column);
  writer->Number(counts, aborted);
  writer->Number(kShare, Percent(aborted, totals.total_minutes));
  writer->Text(cc[4]);
  writer->Text("         Minutes/Call");
  writer->LineEnd();

  int previous = 1;
  int subcat = 0;
  for (const ConfigEntry& entry : config.entries) {
    if (!IsLevel(entry.level)) continue;
    size_t level = static_cast<size_t>(entry.level);
    subcat = config.level_class[level];
    FoldRange(entry, &tables->level_minutes);
    if (subcat > previous) WriteBlock(options, config, totals, counts, previous, writer);
    int32_t minutes = tables->level_minutes[level];
    int32_t calls = tables->level_calls[level];
    writer->Text(cc[1]);
    WriteLevelText(entry, writer);
    writer->Text(config.level_desc[level].view());
    writer->Tab(column);
    writer->Number(counts, minutes);
    writer->Number(kShare, Percent(minutes, totals.total_minutes));
    if (calls > 0) {
      writer->Blanks(12);
      writer->Number("###.#", Quotient(minutes, calls));
    }
    writer->LineEnd();
    previous = subcat;
  }
  WriteBlock(options, config, totals, counts, subcat, writer);

  writer->Text(cc[7]);
  writer->Text("    Total Minutes Used: ");
  writer->Tab(column);
  writer->Number(counts, totals.total_minutes);
  writer->Text(cc[3]);
  writer->Number("###.#_%_ ", Percent(totals.classified_minutes, totals.total_minutes));
  writer->Text("(");
  writer->Plain(totals.classified_minutes);
  writer->Text(") Classified Time");
  writer->Text(options.pause_off_text);
  writer->LineEnd();

  writer->Text(options.page_end_text);
}

}  // namespace tierlog
