// The rules the report sections share: quotients under the report's division
// rules, subcategory values looked up by number, the level texts, the
// heading of the level sections and the range fold.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "report/report_context.h"

namespace tierlog {

// numerator ÷ denominator in double precision. Raises Error(6) for 0 ÷ 0 and
// Error(11) for any other value ÷ 0.
double Quotient(double numerator, double denominator);
// Quotient(numerator, denominator) × 100, multiplied after the division.
double Percent(double numerator, double denominator);

// A subcategory's share of the classified calls or minutes: Percent(value,
// classified) where `classified` is above 0, else none (the report writes
// its text for none in its place, or nothing).
std::optional<double> ShareOfClassified(int32_t value, int32_t classified);
// Minutes per call: Quotient(minutes, calls) where `calls` is above 0,
// else none.
std::optional<double> MinutesPerCall(int32_t minutes, int32_t calls);

// values[subcat] of a per-subcategory table, ClassCalls[subcat],
// ClassMinutes[subcat] and SubcatName[subcat]; 0 and the empty name for a
// number outside 0..10, which the tables do not hold.
int32_t ClassValueOf(const std::array<int32_t, kMaxSubcategories + 1>& values, int subcat);
int32_t ClassCallsOf(const Totals& totals, int subcat);
int32_t ClassMinutesOf(const Totals& totals, int subcat);
std::string_view SubcatNameOf(const ConfigData& config, int subcat);

// True for a security level 0..255. Entries with other levels cannot come
// from the configuration; the sections pass over them.
bool IsLevel(int level);

// CountFormat after the switch before a level section: the grouped template
// when total ÷ subcat_count is above 9000 or total is above 99999, else
// `current` unchanged (never switched back). The division raises as
// Quotient does, so a SubcatCount of 0 raises Error(11) (Error(6) when
// total is 0 too).
std::string_view SwitchedCountFormat(std::string_view current, int32_t total, int subcat_count);

// The heading line (colour, PauseOnText, `title`, colour, the period) and
// the separator line: an empty line with colour codes on, 79 "-" without.
void WriteSectionHeading(const ReportContext& report, std::string_view title);

// The level text of an entry line: the level under "###_ " for one level;
// for a range, the low level under "###_-" and the high level under "###_ "
// (above 99) or "##_ ".
void WriteLevelText(const ConfigEntry& entry, ReportWriter* writer);

// The walk of the Summary's rows and of a level section's lines over the
// configured entries, in configuration order, passing over entries whose
// level is none. For each entry: with `values`, its range folded into its
// first level's slot (FoldRange); `total(previous)` for the subcategory of
// the entries before, when this entry's subcategory is higher (subcategory
// 1 for the first); then `entry(entry, level)`. At the end `total` once
// more, for the last entry's subcategory (0 without entries), with `last`
// true. Folds raise as FoldRange does, before the lines of their entry.
void WalkEntries(const ConfigData& config, std::array<int32_t, kLevelCount>* values,
                 const std::function<void(int subcat, bool last)>& total,
                 const std::function<void(const ConfigEntry& entry, size_t level)>& entry);

// Adds the slots of levels entry.level + 1 .. entry.range_end (in ascending
// order, up to 255 at most) into the slot of entry.level; nothing for a
// one-level entry. Raises Error(6) when a sum leaves the 32-bit range.
void FoldRange(const ConfigEntry& entry, std::array<int32_t, kLevelCount>* table);

}  // namespace tierlog
