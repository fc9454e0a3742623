// Reads the configuration file's text into ConfigData: the caller-log list,
// the report name, and every further item by its kind, with the level, range
// and subcategory items tabled as they come.
#pragma once

#include <cstdint>
#include <string_view>

#include "config/config_data.h"

namespace tierlog {

// `text` is the file's text as ReadAllText gives it (cut at its first Ctrl-Z,
// NUL bytes dropped). Fills *config, which starts as a default ConfigData,
// and ends with the tables' finishing step.
// Raises Error(62) when the text ends where an item is still to be read, and
// Error(5) for a level entry of one or two characters or a range entry
// without "-". When an item fails so, *error_line (if given) is set to the
// 1-based line on which the item begins (ItemReader::ItemLine); it is left
// as it was when the first line cannot be read.
void ReadConfiguration(std::string_view text, ConfigData* config, int64_t* error_line = nullptr);

// A level entry cut apart: the value of its first three bytes (fewer when
// it is shorter), rounded to a whole number, and the rest with leading
// blanks removed. Raises Error(5) when the item is shorter than three bytes.
struct LevelEntryCut {
  double level;
  std::string_view description;
};
LevelEntryCut CutLevelEntry(std::string_view item);

// A range entry ("#low-high description") cut apart:
// - low: the value of everything between "#" and the first "-", rounded;
// - high: the value of the (up to) three bytes after the "-", unrounded;
// - description: everything after the first blank, leading blanks removed,
//   or the whole item when it has no blank.
// Raises Error(5) when the item has no "-".
struct RangeEntryCut {
  double low;
  double high;
  std::string_view description;
};
RangeEntryCut CutRangeEntry(std::string_view item);

}  // namespace tierlog
