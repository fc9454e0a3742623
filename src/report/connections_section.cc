// The Connections section.
#include "report/connections_section.h"

#include "report/section_parts.h"

namespace tierlog {
namespace {

constexpr std::string_view kShare = "###.#_%";

// The total line of subcategory `s`, with the empty line after it for s of
// 1 and above.
void WriteBlock(const RunOptions& options, const ConfigData& config, const Totals& totals,
                std::string_view count_format, int s, ReportWriter* writer) {
  const auto& cc = options.color_code;
  int32_t calls = ClassCallsOf(totals, s);
  writer->Text(cc[7]);
  writer->Text("    Total ");
  writer->Text(SubcatNameOf(config, s));
  writer->Text(" Calls:");
  writer->Tab(options.tab_shift + 37);
  writer->Number(count_format, calls);
  writer->Number("###.#_%_ _ ", Percent(calls, totals.total_calls));
  if (s == 1) writer->LineEnd();
  if (s > 1) {
    writer->Text(cc[3]);
    if (totals.classified_calls > 0) {
      writer->Number("###.#_%_ _o_f_ _C_l_a_s_s_i_f_i_e_d_ _C_a_l_l_s",
                     Percent(calls, totals.classified_calls));
    } else {
      writer->Text("  No Classified Calls");
    }
    writer->LineEnd();
  }
  writer->LineEnd();
}

}  // namespace

void WriteConnectionsSection(const RunOptions& options, const ConfigData& config,
                             const ScanState& scan, const Totals& totals, LevelTables* tables,
                             std::string_view* count_format, ReportWriter* writer) {
  const auto& cc = options.color_code;
  int column = options.tab_shift + 37;
  *count_format = SwitchedCountFormat(*count_format, totals.total_calls, config.subcat_count);
  std::string_view counts = *count_format;

  WriteSectionHeading(options, "Distribution of Calls - Connections        ", scan, writer);

  int32_t undefined = totals.class_calls[0];
  if (undefined > 0) {
    writer->Text(cc[5]);
    writer->Text(" XX Unidentified Security Level: ");
    writer->Tab(column);
    writer->Number(counts, undefined);
    writer->Number(kShare, Percent(undefined, totals.total_calls));
    writer->LineEnd();
  }

  int32_t aborted = tables->level_calls[0];
  if (aborted > 0) {
    writer->Text(cc[0]);
    writer->Text(" ** Aborted Log-in/Access Denied");
    writer->Tab(column);
    writer->Number(counts, aborted);
    writer->Number(kShare, Percent(aborted, totals.total_calls));
    int16_t new_users = tables->new_user_aborts;
    if (new_users > 0) {
      writer->Text("   ");
      writer->Number("####", new_users);
      writer->Text(new_users == 1 ? " was NEW USER" : " were NEW USER");
    }
    writer->LineEnd();
  }

  int previous = 1;
  int subcat = 0;
  for (const ConfigEntry& entry : config.entries) {
    if (!IsLevel(entry.level)) continue;
    size_t level = static_cast<size_t>(entry.level);
    subcat = config.level_class[level];
    FoldRange(entry, &tables->level_calls);
    if (subcat > previous) WriteBlock(options, config, totals, counts, previous, writer);
    int32_t calls = tables->level_calls[level];
    writer->Text(cc[1]);
    WriteLevelText(entry, writer);
    writer->Text(config.level_desc[level].view());
    writer->Tab(column);
    writer->Number(counts, calls);
    writer->Number(kShare, Percent(calls, totals.total_calls));
    writer->LineEnd();
    previous = subcat;
  }
  WriteBlock(options, config, totals, counts, subcat, writer);

  writer->Text(cc[7]);
  writer->Text("    Total Calls Processed: ");
  writer->Tab(column);
  writer->Number(counts, totals.total_calls);
  writer->Text(cc[3]);
  writer->Number("###.#_%_ ", Percent(totals.classified_calls, totals.total_calls));
  writer->Text("(");
  writer->Plain(totals.classified_calls);
  writer->Text(") Classified Calls");
  writer->Text(options.pause_off_text);
  writer->LineEnd();

  writer->Text(options.page_end_text);
  writer->Text(options.clear_text);
  writer->LineEnd();
}

}  // namespace tierlog
