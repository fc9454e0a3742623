// The Connections and Time sections: one writer, told apart by a table.
#include "report/distribution_section.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "report/section_rules.h"

namespace tierlog {
namespace {

constexpr std::string_view kShare = "###.#_%";

// How the aborted line is written.
enum class AbortedLine {
  kWithNewUsers,     // only when its count is above 0, with the NEW USER remark
  kWithMinutesTitle  // always, followed by the "Minutes/Call" column title
};

// What tells one level section from the other; all else is shared.
struct DistributionSection {
  std::string_view title;  // heading text, 43 characters with its blanks
  // The per-level table that is folded and shown, and the totals it is
  // measured against.
  std::array<int32_t, kLevelCount> LevelTables::*level_values;
  std::array<int32_t, kMaxSubcategories + 1> Totals::*class_values;
  int32_t Totals::*total;
  int32_t Totals::*classified;
  std::string_view block_label;       // after the subcategory name, " Calls:"
  std::string_view classified_share;  // template of a block's classified share
  std::string_view totals_label;      // "    Total Calls Processed: "
  std::string_view classified_text;   // after the plain number, ") Classified Calls"
  AbortedLine aborted_line;
  // What a block above subcategory 1 writes when the classified total is
  // below 0: with true nothing in place of its classified share, not even
  // that part's line end (negative minutes in the caller logs can do that);
  // with false "  No Classified Calls", as for 0.
  bool omit_negative_classified;
  bool minutes_per_call;  // entry lines end in minutes ÷ the folded level_calls
  bool ends_report;       // page end is PageEndText alone, else with ClearText and a line end
};

constexpr DistributionSection kConnections{
    .title = "Distribution of Calls - Connections        ",
    .level_values = &LevelTables::level_calls,
    .class_values = &Totals::class_calls,
    .total = &Totals::total_calls,
    .classified = &Totals::classified_calls,
    .block_label = " Calls:",
    .classified_share = "###.#_%_ _o_f_ _C_l_a_s_s_i_f_i_e_d_ _C_a_l_l_s",
    .totals_label = "    Total Calls Processed: ",
    .classified_text = ") Classified Calls",
    .aborted_line = AbortedLine::kWithNewUsers,
    .omit_negative_classified = false,
    .minutes_per_call = false,
    .ends_report = false,
};

constexpr DistributionSection kTime{
    .title = "Distribution of Calls - Time               ",
    .level_values = &LevelTables::level_minutes,
    .class_values = &Totals::class_minutes,
    .total = &Totals::total_minutes,
    .classified = &Totals::classified_minutes,
    .block_label = " Time:",
    .classified_share = "###.#_%_ _o_f_ _C_l_a_s_s_i_f_i_e_d_ _T_i_m_e",
    .totals_label = "    Total Minutes Used: ",
    .classified_text = ") Classified Time",
    .aborted_line = AbortedLine::kWithMinutesTitle,
    .omit_negative_classified = true,
    .minutes_per_call = true,
    .ends_report = true,
};

// One level section being written: its description and the report.
struct SectionWriter {
  const DistributionSection& section;
  const ReportContext& report;

  int32_t Total() const { return report.totals.*section.total; }
  int32_t Classified() const { return report.totals.*section.classified; }

  // From the count column on: `value` under the count template, then its
  // share of the section's total under `share_template`.
  void CountAndShare(int32_t value, std::string_view share_template) const {
    ReportWriter* writer = report.writer;
    writer->Tab(report.options.TabShift() + 37);
    writer->Number(report.count_format, value);
    writer->Number(share_template, Percent(value, Total()));
  }

  // The total line of subcategory `s`, with the empty line after it for s
  // of 1 and above.
  void WriteBlock(int s) const {
    const ReportOptions& options = report.options;
    ReportWriter* writer = report.writer;
    int32_t value = ClassValueOf(report.totals.*section.class_values, s);
    writer->Text(options.ColorCode(7));
    writer->Text("    Total ");
    writer->Text(SubcatNameOf(report.config, s));
    writer->Text(section.block_label);
    CountAndShare(value, "###.#_%_ _ ");
    if (s == 1) writer->LineEnd();
    if (s > 1 && !(Classified() < 0 && section.omit_negative_classified)) {
      writer->Text(options.ColorCode(3));
      if (std::optional<double> share = ShareOfClassified(value, Classified())) {
        writer->Number(section.classified_share, *share);
      } else {
        writer->Text("  No Classified Calls");
      }
      writer->LineEnd();
    }
    // The empty line after the block; the total line's own end where
    // nothing above ended it (subcategory 0, a classified part left out).
    writer->LineEnd();
  }

  void WriteAbortedLine(int32_t aborted, int16_t new_users) const {
    const ReportOptions& options = report.options;
    ReportWriter* writer = report.writer;
    bool with_new_users = section.aborted_line == AbortedLine::kWithNewUsers;
    if (with_new_users && aborted <= 0) return;
    writer->Text(options.ColorCode(0));
    writer->Text(" ** Aborted Log-in/Access Denied");
    CountAndShare(aborted, kShare);
    if (!with_new_users) {
      writer->Text(options.ColorCode(4));
      writer->Text("         Minutes/Call");
    } else if (new_users > 0) {
      writer->Text("   ");
      writer->Number("####", new_users);
      writer->Text(new_users == 1 ? " was NEW USER" : " were NEW USER");
    }
    writer->LineEnd();
  }

  // The whole section; report.count_format already switched for it.
  void Write() const {
    const ReportOptions& options = report.options;
    const ConfigData& config = report.config;
    ReportWriter* writer = report.writer;
    LevelTables* tables = report.tables;
    std::array<int32_t, kLevelCount>& values = tables->*section.level_values;

    WriteSectionHeading(report, section.title);

    int32_t undefined = (report.totals.*section.class_values)[0];
    if (undefined > 0) {
      writer->Text(options.ColorCode(5));
      writer->Text(" XX Unidentified Security Level: ");
      CountAndShare(undefined, kShare);
      writer->LineEnd();
    }

    WriteAbortedLine(values[0], tables->new_user_aborts);

    WalkEntries(
        config, &values, [&](int subcat, bool) { WriteBlock(subcat); },
        [&](const ConfigEntry& entry, size_t level) {
          writer->Text(options.ColorCode(1));
          WriteLevelText(entry, writer);
          writer->Text(config.level_desc[level].view());
          CountAndShare(values[level], kShare);
          if (section.minutes_per_call) {
            if (std::optional<double> per_call =
                    MinutesPerCall(values[level], tables->level_calls[level])) {
              writer->Blanks(12);
              writer->Number("###.#", *per_call);
            }
          }
          writer->LineEnd();
        });

    writer->Text(options.ColorCode(7));
    writer->Text(section.totals_label);
    writer->Tab(options.TabShift() + 37);
    writer->Number(report.count_format, Total());
    writer->Text(options.ColorCode(3));
    writer->Number("###.#_%_ ", Percent(Classified(), Total()));
    writer->Text("(");
    writer->Plain(Classified());
    writer->Text(section.classified_text);
    writer->Text(options.PauseOffText());
    writer->LineEnd();

    writer->Text(options.PageEndText());
    if (section.ends_report) return;
    writer->Text(options.ClearText());
    writer->LineEnd();
  }
};

void WriteSection(const DistributionSection& section, ReportContext* report) {
  report->count_format = SwitchedCountFormat(report->count_format, report->totals.*section.total,
                                             report->config.subcat_count);
  SectionWriter{section, *report}.Write();
}

}  // namespace

void WriteConnectionsSection(ReportContext* report) { WriteSection(kConnections, report); }

void WriteTimeSection(ReportContext* report) { WriteSection(kTime, report); }

}  // namespace tierlog
