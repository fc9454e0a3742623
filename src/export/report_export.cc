// The report's numbers gathered once, then written as CSV or as JSON.
#include "export/report_export.h"

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "common/csv.h"
#include "console/cp437.h"
#include "report/section_rules.h"

namespace tierlog {
namespace {

// One line of numbers: a level, an entry, a subcategory or a total.
struct Numbers {
  // Filled for levels and entries only; it stays empty in subcategory and total rows, which leaves
  // their Level column blank in the CSV.
  std::string level;  // a level, or an entry's levels ("30-40")
  // Level rows set both ends to the same number, and the JSON takes a level's number from here,
  // not from the text above.
  int low = 0;        // an entry's levels
  int high = 0;
  std::string name;  // an entry's description, a subcategory's name
  int subcategory = 0;
  int32_t calls = 0;
  int32_t minutes = 0;
  // These five stay empty both where the divisor rules give no value and where Gather sets none
  // for that kind of row. Empty becomes a blank CSV field or a JSON null, never 0.
  std::optional<double> calls_of_all;
  std::optional<double> calls_of_classified;
  std::optional<double> minutes_of_all;
  std::optional<double> minutes_of_classified;
  std::optional<double> per_call;
};

// Filled by Gather and only read by the two writers, so CSV and JSON can't disagree on a number.
// The order of `entries` matters while gathering: their minutes are filled in later by position.
struct ReportNumbers {
  std::vector<Numbers> levels;
  std::vector<Numbers> entries;
  std::vector<Numbers> subcategories;
  Numbers unidentified;
  Numbers aborted;
  int16_t new_user_aborts = 0;
  Numbers classified;
  Numbers total;
};

// The shown form of a text: its bytes as the screen's glyphs, blanks at its
// end left off where `trimmed`.
std::string Text(std::string_view bytes, bool trimmed = false) {
  // The set has an explicit length of 2 because a plain C string would end before its NUL. For
  // text that is all blanks and NULs the search gives npos, and npos + 1 wraps to 0, so the result
  // is empty.
  if (trimmed) bytes = bytes.substr(0, bytes.find_last_not_of(std::string_view(" \0", 2)) + 1);
  std::string text;
  AppendCp437AsUtf8(bytes, &text);
  return text;
}

// Calls and minutes with their shares of all the report's.
Numbers Counted(const Totals& totals, int32_t calls, int32_t minutes) {
  // The shares of the classified calls and the minutes per call are left empty here; callers that
  // need them add them.
  Numbers numbers;
  numbers.calls = calls;
  numbers.minutes = minutes;
  numbers.calls_of_all = Percent(calls, totals.total_calls);
  numbers.minutes_of_all = Percent(minutes, totals.total_minutes);
  return numbers;
}

ReportNumbers Gather(const ConfigData& config, const LevelTables& tables, const Totals& totals) {
  ReportNumbers report;
  for (size_t level = 0; level < kLevelCount; ++level) {
    // A level is skipped only when both counts are zero, so one with minutes but no calls still
    // gets a row. These are the counts before any range is folded.
    if (tables.level_calls[level] == 0 && tables.level_minutes[level] == 0) continue;
    Numbers numbers;
    numbers.level = std::to_string(level);
    numbers.low = numbers.high = static_cast<int>(level);
    numbers.calls = tables.level_calls[level];
    numbers.minutes = tables.level_minutes[level];
    report.levels.push_back(numbers);
  }
  // The subcategories in the Summary's order, measured as its rows are.
  WalkEntries(
      config, nullptr,
      [&](int s, bool) {
        Numbers numbers = Counted(totals, ClassCallsOf(totals, s), ClassMinutesOf(totals, s));
        numbers.subcategory = s;
        numbers.name = Text(SubcatNameOf(config, s));
        // Subcategory 0 gets only its shares of all, 1 also gets minutes per call, and 2 and above
        // get the shares of the classified as well.
        if (s > 1) {
          numbers.calls_of_classified = ShareOfClassified(numbers.calls, totals.classified_calls);
          numbers.minutes_of_classified =
              ShareOfClassified(numbers.minutes, totals.classified_minutes);
        }
        if (s >= 1) numbers.per_call = MinutesPerCall(numbers.minutes, numbers.calls);
        report.subcategories.push_back(numbers);
      },
      [](const ConfigEntry&, size_t) {});
  // The unidentified figures come from class 0 of the totals, while the aborted ones come from
  // level 0 of the unfolded tables.
  report.unidentified = Counted(totals, totals.class_calls[0], totals.class_minutes[0]);
  report.aborted = Counted(totals, tables.level_calls[0], tables.level_minutes[0]);
  report.new_user_aborts = tables.new_user_aborts;
  // The entries as the Connections and then the Time section fold them: the
  // minutes per call of an entry divide by the calls as the Connections
  // section left them.
  std::array<int32_t, kLevelCount> calls = tables.level_calls;
  // The walk gets a pointer to a local copy because folding a range changes the array, and
  // `tables` must keep its own counts.
  WalkEntries(
      config, &calls, [](int, bool) {},
      [&](const ConfigEntry& entry, size_t level) {
        Numbers numbers;
        numbers.low = entry.level;
        // A range_end of 0 marks a single level. Level 30 with range_end 40 gives low 30, high 40
        // and "30-40"; with range_end 0 it gives 30, 30 and "30".
        numbers.high = entry.range_end > 0 ? entry.range_end : entry.level;
        numbers.level = std::to_string(numbers.low);
        if (entry.range_end > 0) numbers.level += "-" + std::to_string(numbers.high);
        numbers.name = Text(config.level_desc[level].view(), true);
        numbers.subcategory = config.level_class[level];
        numbers.calls = calls[level];
        numbers.calls_of_all = Percent(numbers.calls, totals.total_calls);
        report.entries.push_back(numbers);
      });
  std::array<int32_t, kLevelCount> minutes = tables.level_minutes;
  // Position in report.entries of the entry being visited. It works because this walk uses the
  // same configuration as the one before and so meets the same entries in the same order; a
  // callback that skipped an entry in one walk only would shift all later minutes.
  size_t next = 0;
  WalkEntries(
      config, &minutes, [](int, bool) {},
      [&](const ConfigEntry&, size_t level) {
        Numbers& numbers = report.entries[next++];
        numbers.minutes = minutes[level];
        numbers.minutes_of_all = Percent(numbers.minutes, totals.total_minutes);
        // The divisor is read from `calls` after the first walk has ended, not from numbers.calls,
        // which was taken during it. The two differ if a later entry's fold changed the same slot.
        numbers.per_call = MinutesPerCall(numbers.minutes, calls[level]);
      });
  report.classified = Counted(totals, totals.classified_calls, totals.classified_minutes);
  report.classified.per_call = MinutesPerCall(totals.classified_minutes, totals.classified_calls);
  // The total has no shares, so Counted isn't used and those columns stay empty.
  report.total.calls = totals.total_calls;
  report.total.minutes = totals.total_minutes;
  report.total.per_call = Quotient(totals.total_minutes, totals.total_calls);
  return report;
}

std::string Optional(const std::optional<double>& value) { return value ? CsvNumber(*value) : ""; }

// A CSV row of `kind` for `numbers`.
std::string CsvRow(std::string_view kind, const Numbers& numbers, bool subcategory) {
  // The fields must keep the order of the header row in ExportCsv. `subcategory` is false for rows
  // that have none, since their default 0 would otherwise read as subcategory 0.
  return CsvRecord({std::string(kind), numbers.level, numbers.name,
                    subcategory ? std::to_string(numbers.subcategory) : "",
                    std::to_string(numbers.calls), std::to_string(numbers.minutes),
                    Optional(numbers.calls_of_all), Optional(numbers.calls_of_classified),
                    Optional(numbers.minutes_of_all), Optional(numbers.minutes_of_classified),
                    Optional(numbers.per_call)});
}

// A CSV row that holds a text (in Name) or a count (in Calls).
std::string CsvTextRow(std::string_view kind, const std::string& text) {
  // Eight blanks after the text pad the record to the header's eleven columns.
  return CsvRecord({std::string(kind), "", text, "", "", "", "", "", "", "", ""});
}

using Json = nlohmann::ordered_json;

Json Value(const std::optional<double>& value) { return value ? Json(*value) : Json(nullptr); }

// A list of pairs that each start with a string becomes a JSON object, not an array of arrays.
Json Counts(const Numbers& numbers) {
  return {{"calls", numbers.calls}, {"minutes", numbers.minutes}};
}

Json CountsAndShares(const Numbers& numbers) {
  // Json keeps keys in the order they are added, so the shares follow the counts in the output.
  Json json = Counts(numbers);
  json["calls_percent_of_all"] = Value(numbers.calls_of_all);
  json["minutes_percent_of_all"] = Value(numbers.minutes_of_all);
  return json;
}

}  // namespace

std::string ExportCsv(const ConfigData& config, const LevelTables& tables, const Totals& totals,
                      const ExportPeriod& period) {
  // Gathering comes first, so an error raised there leaves no partial text behind.
  const ReportNumbers report = Gather(config, tables, totals);
  std::string csv =
      CsvRecord({"Row", "Level", "Name", "Subcategory", "Calls", "Minutes", "Percent of all calls",
                 "Percent of classified calls", "Percent of all minutes",
                 "Percent of classified minutes", "Minutes per call"});
  csv += CsvTextRow("period first", Text(period.first_text.view()));
  csv += CsvTextRow("period last", Text(period.last_text.view()));
  csv += CsvTextRow("period from", period.from_ledger ? "ledger" : "history");
  csv += CsvTextRow("history first", Text(period.hist_first_text.view()));
  csv += CsvTextRow("history last", Text(period.hist_last_text.view()));
  csv += CsvTextRow("history last stamp", CsvNumber(period.hist_last_stamp));
  for (const Numbers& numbers : report.levels) csv += CsvRow("level", numbers, false);
  for (const Numbers& numbers : report.entries) csv += CsvRow("entry", numbers, true);
  for (const Numbers& numbers : report.subcategories) csv += CsvRow("subcategory", numbers, true);
  csv += CsvRow("unidentified", report.unidentified, false);
  csv += CsvRow("aborted", report.aborted, false);
  // Written out by hand because the count belongs in the fifth column, Calls, with no minutes
  // beside it.
  csv += CsvRecord({"new user aborts", "", "", "", std::to_string(report.new_user_aborts), "", "",
                    "", "", "", ""});
  csv += CsvRow("classified", report.classified, false);
  csv += CsvRow("total", report.total, false);
  return csv;
}

std::string ExportJson(const ConfigData& config, const LevelTables& tables, const Totals& totals,
                       const ExportPeriod& period) {
  const ReportNumbers report = Gather(config, tables, totals);
  Json json;
  json["period"] = {{"first", Text(period.first_text.view())},
                    {"last", Text(period.last_text.view())},
                    {"from", period.from_ledger ? "ledger" : "history"}};
  json["history"] = {{"first", Text(period.hist_first_text.view())},
                     {"last", Text(period.hist_last_text.view())},
                     {"last_stamp", period.hist_last_stamp}};
  // Set explicitly so that a report without any levels writes an empty array instead of lacking
  // the key; the two lists below do the same.
  json["levels"] = Json::array();
  for (const Numbers& numbers : report.levels) {
    Json level = {{"level", numbers.low}};
    level.update(Counts(numbers));
    json["levels"].push_back(level);
  }
  json["entries"] = Json::array();
  for (const Numbers& numbers : report.entries) {
    // "levels" is the text form, such as "30-40", while "low" and "high" carry the same bounds as
    // numbers.
    Json entry = {{"levels", numbers.level},
                  {"low", numbers.low},
                  {"high", numbers.high},
                  {"description", numbers.name},
                  {"subcategory", numbers.subcategory}};
    entry.update(CountsAndShares(numbers));
    entry["minutes_per_call"] = Value(numbers.per_call);
    json["entries"].push_back(entry);
  }
  json["subcategories"] = Json::array();
  for (const Numbers& numbers : report.subcategories) {
    Json subcategory = {{"number", numbers.subcategory}, {"name", numbers.name}};
    subcategory.update(Counts(numbers));
    subcategory["calls_percent_of_all"] = Value(numbers.calls_of_all);
    subcategory["calls_percent_of_classified"] = Value(numbers.calls_of_classified);
    subcategory["minutes_percent_of_all"] = Value(numbers.minutes_of_all);
    subcategory["minutes_percent_of_classified"] = Value(numbers.minutes_of_classified);
    subcategory["minutes_per_call"] = Value(numbers.per_call);
    json["subcategories"].push_back(subcategory);
  }
  json["unidentified"] = CountsAndShares(report.unidentified);
  json["aborted"] = CountsAndShares(report.aborted);
  // Must follow the assignment above, which replaces the whole object. The same holds for the
  // minutes per call of "classified" and "total".
  json["aborted"]["new_users"] = report.new_user_aborts;
  json["classified"] = CountsAndShares(report.classified);
  json["classified"]["minutes_per_call"] = Value(report.classified.per_call);
  json["total"] = Counts(report.total);
  json["total"]["minutes_per_call"] = Value(report.total.per_call);
  // dump throws on strings that aren't valid UTF-8, so texts from the configuration and the period
  // have to pass through Text first.
  return json.dump(2) + "\n";
}

}  // namespace tierlog
