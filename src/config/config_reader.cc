// The configuration reader: the first line, the report name, then every
// item by its kind.
#include "config/config_reader.h"

#include <string>

#include "common/error.h"
#include "common/numeric_value.h"
#include "common/rounding.h"
#include "common/text_cut.h"
#include "config/class_tables.h"
#include "config/item_reader.h"

namespace tierlog {
namespace {

constexpr size_t kTitleLength = 60;
constexpr std::string_view kMarkerIndent = "      ";

int64_t Length(std::string_view text) { return static_cast<int64_t>(text.size()); }

// Acts on one item after the report name; its trailing blanks are gone.
void ActOnItem(std::string_view item, ConfigData* config, ClassTableBuilder* tables) {
  // A blank line or two commas in a row read as an empty item. It has to leave here because
  // front() needs at least one character.
  if (item.empty()) return;
  std::string_view rest = TrimLeadingBlanks(item.substr(1));
  switch (item.front()) {
    case '@': config->report_title = std::string(FirstChars(rest, kTitleLength)); return;
    case '&': config->history_name = std::string(rest); return;
    case '%': config->minutes_marker = std::string(kMarkerIndent) + std::string(rest); return;
    case '*': tables->AddSubcategory(rest); return;
    // The whole item goes in, not `rest`, because CutRangeEntry counts its positions from the "#".
    case '#': {
      RangeEntryCut cut = CutRangeEntry(item);
      tables->AddRangeEntry(cut.low, cut.high, cut.description);
      return;
    }
  }
  // Anything else whose first three bytes have the value 0 is a remark.
  if (NumericValue(FirstChars(item, 3)) == 0) return;
  // The remark test looks at the unrounded value, so "0.4 x" gets past it and becomes an entry for
  // level 0.
  LevelEntryCut cut = CutLevelEntry(item);
  tables->AddLevelEntry(cut.level, cut.description);
}

}  // namespace

LevelEntryCut CutLevelEntry(std::string_view item) {
  double level = RoundHalfEven(NumericValue(FirstChars(item, 3)));
  // "25" asks for the last -1 characters, which raises Error(5); "255" asks for 0 and gets an
  // empty description.
  std::string_view description = TrimLeadingBlanks(LastChars(item, Length(item) - 3));
  return {level, description};
}

RangeEntryCut CutRangeEntry(std::string_view item) {
  int64_t dash = static_cast<int64_t>(FindText(item, "-"));
  // Positions count from 1: in "#10-19" the dash is at 4, so two characters from position 2 give
  // "10". Without a dash the length is -2, which raises Error(5).
  double low = RoundHalfEven(NumericValue(MidChars(item, 2, dash - 2)));
  double high = NumericValue(MidChars(item, dash + 1, 3));
  int64_t blank = static_cast<int64_t>(FindText(item, " "));
  std::string_view description = TrimLeadingBlanks(LastChars(item, Length(item) - blank));
  return {low, high, description};
}

void ReadConfiguration(std::string_view text, ConfigData* config, int64_t* error_line) {
  ItemReader reader(text);
  // Stays outside the try, as no item has begun yet for error_line to point at.
  config->log_list = reader.ReadFirstLine();
  try {
    config->report_name = reader.ReadItem();
    config->minutes_marker = kDefaultMinutesMarker;
    ClassTableBuilder tables(config);
    while (!reader.AtEnd()) {
      std::string item = reader.ReadItem();
      // A quoted item can still end in blanks here; the report name, read above, keeps its own.
      ActOnItem(TrimTrailingBlanks(item), config, &tables);
    }
    tables.Finish();
  } catch (const Error&) {
    if (error_line != nullptr) *error_line = reader.ItemLine();
    throw;
  }
}

}  // namespace tierlog
