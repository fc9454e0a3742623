/*
 * Walks a report's text and its JSON export side by side and returns the first place where their
 * numbers disagree, or an empty string when it finds none. The report is split into lines and read
 * forward once through a single cursor, so the Summary, Connections and Time parts must come in
 * that order. The numbers of a line are reduced to bare words, the export's values are put into
 * the same form, and the two lists are compared. The first difference is kept, so later checks can
 * run on without hiding it.
 */
#include "support/report_export_check.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <vector>

#include "support/template_text.h"

namespace tierlog::test {
namespace {

using Json = nlohmann::json;

// Only CR LF ends a line; a lone CR or LF stays inside it. A closing CR LF adds no empty last
// line, and text without one still gives its last piece.
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

std::vector<std::string> Words(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// A count as the report writes it: grouped, or with "%" when too wide.
std::string Count(const Json& value) {
  // Left ungrouped, because CountWord() takes the marks out of the report's side: "1,234" there
  // becomes "1234", as here.
  std::string text = std::to_string(value.get<int64_t>());
  return text;
}
std::string CountWord(std::string word) {
  std::erase_if(word, [](char c) { return c == '%' || c == ',' || c == '(' || c == ')'; });
  return word;
}

// A share or an average as the report writes it under "###.#".
std::string Decimal(const Json& value) {
  // Padding and a leading "%" are cut off, so 5 gives "5.0", the form DecimalWord() brings the
  // report's word to.
  std::string text = FormatUnderTemplate("###.#", value.get<double>());
  text.erase(0, text.find_first_not_of(" %"));
  return text;
}
// Takes at most one "%" from each end, so "%1000.0%" becomes "1000.0".
std::string DecimalWord(std::string word) {
  if (word.starts_with('%')) word.erase(0, 1);
  if (word.ends_with('%')) word.pop_back();
  return word;
}

// Compares the report's words with what the export says, in order; the
// first difference names `where`.
class Comparison {
 public:
  // The sizes are compared first, so a missing or extra number is told as such and the loop can
  // index both lists. Once a difference is held, further calls do nothing.
  void Words(std::string where, const std::vector<std::string>& report,
             const std::vector<std::string>& exported) {
    if (!difference_.empty()) return;
    if (report.size() != exported.size()) {
      difference_ = where + ": " + std::to_string(report.size()) + " numbers in the report, " +
                    std::to_string(exported.size()) + " in the export";
      return;
    }
    for (size_t i = 0; i < report.size() && difference_.empty(); ++i) {
      if (report[i] != exported[i]) {
        difference_ =
            where + ": " + report[i] + " in the report, " + exported[i] + " in the export";
      }
    }
  }
  void Fail(std::string text) {
    if (difference_.empty()) difference_ = std::move(text);
  }
  const std::string& difference() const { return difference_; }

 private:
  std::string difference_;
};

// The numbers of a line after its first `skip` characters: counts and
// decimals, told apart by the point.
std::vector<std::string> Numbers(const std::string& line, size_t skip) {
  std::vector<std::string> numbers;
  // The skip is cut to the line's length because substr() throws when it starts past the end; a
  // short line then gives no numbers.
  for (const std::string& word :
       Words(std::string_view(line).substr(std::min(skip, line.size())))) {
    if (word.find_first_of("0123456789") == std::string::npos) continue;
    numbers.push_back(word.find('.') != std::string::npos ? DecimalWord(word) : CountWord(word));
  }
  return numbers;
}

// The line that begins with `start`, from `*at` on; moves *at past it.
std::optional<std::string> Find(const std::vector<std::string>& lines, size_t* at,
                                std::string_view start) {
  // When nothing matches, the cursor ends up past the last line, so later searches fail as well.
  // An empty `start` matches whatever line comes next.
  for (; *at < lines.size(); ++*at) {
    if (lines[*at].starts_with(start)) return lines[(*at)++];
  }
  return std::nullopt;
}

// A null adds nothing, so the report's line must have no number in that place either.
void AddDecimal(const Json& value, std::vector<std::string>* out) {
  if (!value.is_null()) out->push_back(Decimal(value));
}

// The same, where the report writes 0.0 for a value it has not.
void AddDecimalOrZero(const Json& value, std::vector<std::string>* out) {
  out->push_back(value.is_null() ? "0.0" : Decimal(value));
}

}  // namespace

std::string ReportExportDifference(std::string_view report_text, std::string_view json_text) {
  const Json json = Json::parse(json_text);
  const std::vector<std::string> lines = Lines(report_text);
  Comparison compare;
  size_t at = 0;
  // The Summary: a row per subcategory, the classified and the total line.
  for (const Json& s : json["subcategories"]) {
    const int number = s["number"].get<int>();
    const std::string name = s["name"].get<std::string>();
    const std::string label = number == 1 ? "Total " + name : "      " + name;
    // Number 0 is not looked up by its label: the empty start takes the line at the cursor, and
    // its numbers are read from the first column.
    std::optional<std::string> line = Find(lines, &at, number == 0 ? "" : label);
    if (!line) {
      compare.Fail("Summary: no row " + label);
      break;
    }
    std::vector<std::string> exported = {Count(s["calls"]), Decimal(s["calls_percent_of_all"])};
    if (number > 1) AddDecimalOrZero(s["calls_percent_of_classified"], &exported);
    exported.push_back(Count(s["minutes"]));
    exported.push_back(Decimal(s["minutes_percent_of_all"]));
    // A null share of the minutes counts as 0.0 only when the classified minutes are 0; otherwise
    // it is left out. A row numbered above 1 thus has seven numbers, or six without this share.
    if (number > 1 && (!s["minutes_percent_of_classified"].is_null() ||
                       json["classified"]["minutes"].get<int64_t>() == 0)) {
      AddDecimalOrZero(s["minutes_percent_of_classified"], &exported);
    }
    if (number > 1) {
      AddDecimalOrZero(s["minutes_per_call"], &exported);
    } else {
      AddDecimal(s["minutes_per_call"], &exported);
    }
    compare.Words("Summary, " + label, Numbers(*line, number == 0 ? 0 : label.size()), exported);
  }
  const Json& classified = json["classified"];
  const Json& total = json["total"];
  if (std::optional<std::string> line = Find(lines, &at, "Total Classified: ")) {
    std::vector<std::string> exported = {
        Count(classified["calls"]), Decimal(classified["calls_percent_of_all"]),
        Count(classified["minutes"]), Decimal(classified["minutes_percent_of_all"])};
    AddDecimalOrZero(classified["minutes_per_call"], &exported);
    compare.Words("Total Classified", Numbers(*line, 0), exported);
  } else {
    compare.Fail("Summary: no Total Classified line");
  }
  if (std::optional<std::string> line = Find(lines, &at, "Total for report: ")) {
    compare.Words(
        "Total for report", Numbers(*line, 0),
        {Count(total["calls"]), Count(total["minutes"]), Decimal(total["minutes_per_call"])});
  } else {
    compare.Fail("Summary: no Total for report line");
  }
  // Connections, then Time: the same lines, with calls and then minutes.
  for (const std::string_view section : {"calls", "minutes"}) {
    const std::string what = section == "calls" ? "Connections" : "Time";
    const std::string counts(section);
    const std::string of_all = counts + "_percent_of_all";
    // Without its heading a section cannot be placed, so the loop ends for both sections.
    if (!Find(lines, &at, "Distribution of Calls - " + what)) {
      compare.Fail("no " + what + " section");
      break;
    }
    ++at;  // its rule
    const Json& unidentified = json["unidentified"];
    if (unidentified[counts].get<int64_t>() > 0) {
      std::optional<std::string> line = Find(lines, &at, " XX Unidentified Security Level: ");
      // A missing line is compared as an empty list, which reads as "0 numbers in the report, 2 in
      // the export".
      compare.Words(what + ", unidentified", line ? Numbers(*line, 0) : std::vector<std::string>{},
                    {Count(unidentified[counts]), Decimal(unidentified[of_all])});
    }
    const Json& aborted = json["aborted"];
    // The Time section needs this line even at zero, Connections only when there were aborted
    // calls.
    if (section == "minutes" || aborted["calls"].get<int64_t>() > 0) {
      std::optional<std::string> line = Find(lines, &at, " ** Aborted Log-in/Access Denied");
      std::vector<std::string> exported = {Count(aborted[counts]), Decimal(aborted[of_all])};
      if (section == "calls" && aborted["new_users"].get<int64_t>() > 0) {
        exported.push_back(Count(aborted["new_users"]));
      }
      compare.Words(what + ", aborted", line ? Numbers(*line, 0) : std::vector<std::string>{},
                    exported);
    }
    // Entry lines, and the total line of each subcategory after its entries.
    const std::string totals =
        section == "calls" ? "    Total Calls Processed: " : "    Total Minutes Used: ";
    size_t next_subcat = 0;
    const Json& subcats = json["subcategories"];
    // Passes over blank lines and pairs each total line with the next subcategory in export order.
    // It must stop at the section's own totals line, which also begins with "    Total ".
    const auto subcategory_totals = [&] {
      for (; at < lines.size() && !lines[at].starts_with(totals) &&
             (lines[at].empty() || lines[at].starts_with("    Total "));
           ++at) {
        if (lines[at].empty()) continue;
        if (next_subcat >= subcats.size()) {
          compare.Fail(what + ": more total lines than subcategories");
          return;
        }
        const Json& s = subcats[next_subcat++];
        const std::string name = s["name"].get<std::string>();
        std::vector<std::string> exported = {Count(s[counts]), Decimal(s[of_all])};
        AddDecimal(s[counts + "_percent_of_classified"], &exported);
        // "    Total " is 10 characters, so the search for the colon starts after the name and a
        // colon within the name does no harm. With no colon found, npos + 1 wraps to 0 and the
        // whole line is read.
        compare.Words(what + ", total of " + name,
                      Numbers(lines[at], lines[at].find(':', 10 + name.size()) + 1), exported);
      }
    };
    for (const Json& entry : json["entries"]) {
      // Entry lines are taken by position, not by label, so total lines standing before one must
      // be consumed first.
      subcategory_totals();
      if (at >= lines.size()) break;
      std::vector<std::string> exported = {Count(entry[counts]), Decimal(entry[of_all])};
      if (section == "minutes") AddDecimal(entry["minutes_per_call"], &exported);
      // The level text (4 characters for a level, 7 or 8 for a range) and
      // the description (24) come first.
      const int high = entry["high"].get<int>();
      const bool range = entry["levels"].get<std::string>().find('-') != std::string::npos;
      // The skip keeps digits in the level text and description from counting as numbers: 28
      // characters for a single level, 31 for a range up to 99, 32 for one ending at 110.
      const size_t levels = range ? (high > 99 ? 8 : 7) : 4;
      compare.Words(what + ", entry " + entry["levels"].get<std::string>(),
                    Numbers(lines[at], levels + 24), exported);
      ++at;
    }
    // The last subcategory's total line has no entry after it to trigger this.
    subcategory_totals();
    if (std::optional<std::string> line = Find(lines, &at, totals)) {
      compare.Words(what + ", totals", Numbers(*line, 0),
                    {Count(total[counts]), Decimal(classified[of_all]), Count(classified[counts])});
    } else {
      compare.Fail(what + ": no totals line");
    }
  }
  return compare.difference();
}

}  // namespace tierlog::test
