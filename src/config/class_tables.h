// The classification tables built from the configuration's subcategory items,
// level entries and range entries, with ConfigState kept as they come.
#pragma once

#include <string_view>

#include "config/config_data.h"

namespace tierlog {

// Fills the tables of one ConfigData item by item, in file order. Holds the
// reader's place: CurrentSubcat, the subcategory the next entries receive
// (1 at the start).
class ClassTableBuilder {
 public:
  explicit ClassTableBuilder(ConfigData* config) : config_(config) {}

  // A subcategory item: names subcategory CurrentSubcat (first 15 bytes of
  // `name`) and closes it; ConfigState 1 goes back to 0. Items after the
  // tenth are ignored.
  void AddSubcategory(std::string_view name);

  // A level entry. `level` is already rounded to a whole number. The level
  // takes CurrentSubcat and `description` (blank-padded or cut to 24 bytes)
  // and the next entry number; a level already placed makes ConfigState 2, a
  // sound entry makes 0 into 1.
  // An entry the tables cannot hold (level outside 0..255, a 257th entry, an
  // entry after the tenth subcategory item) makes ConfigState 3 and is
  // otherwise ignored.
  void AddLevelEntry(double level, std::string_view description);

  // A range entry. `low` is already rounded; `high` keeps its fraction:
  // levels low..high (up to and including high) are placed, and the entry
  // stores high rounded half-to-even. Only the low level takes
  // `description`. With low >= high the entry is kept with range end 0 and
  // places nothing, and ConfigState becomes 3. A range the tables cannot hold
  // (low or high outside 0..255 once rounded, a 257th entry, an entry after
  // the tenth subcategory item) makes ConfigState 3 and is otherwise ignored.
  void AddRangeEntry(double low, double high, std::string_view description);

  // After the last item: SubcatCount = CurrentSubcat - 1, and level 0 goes
  // back to subcategory 1 whatever an entry set for it.
  void Finish();

 private:
  // Whether one more entry fits: entry numbers 0..255, subcategories 1..10.
  bool EntryFits() const;

  ConfigData* config_;
  int current_subcat_ = 1;
};

}  // namespace tierlog
