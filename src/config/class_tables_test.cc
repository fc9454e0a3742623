/*
 * Drives ClassTableBuilder with items in file order and then reads the ConfigData it filled.
 * Entries come before the subcategory item that names them, so the order of the calls decides
 * which number a level gets. Finish, where called, comes last: it sets the subcategory count and
 * puts level 0 back to 1. Tests that must see the untouched tables leave it out. Each case starts
 * with a new ConfigData, as state and entries pile up in it.
 */
#include "config/class_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tierlog {
namespace {

// One call into the tables: 'L' level entry (a), 'R' range entry (a, b),
// 'S' subcategory item.
struct Event {
  char kind;
  // The defaults let an event be written with just what its kind reads: {'S'} or {'L', 5}.
  double a = 0;
  double b = 0;
};

// Plays the events in order. The fixed name and description don't matter, since the state does not
// depend on them.
void Apply(const std::vector<Event>& events, ClassTableBuilder* tables) {
  for (const Event& e : events) {
    switch (e.kind) {
      case 'L': tables->AddLevelEntry(e.a, "d"); break;
      case 'R': tables->AddRangeEntry(e.a, e.b, "d"); break;
      case 'S': tables->AddSubcategory("s"); break;
    }
  }
}

// A sound entry moves state 0 to 1 and a subcategory item moves 1 back to 0. States 2 and 3 are
// left by neither, but they replace each other, so the later problem is the one reported. Finish
// doesn't change the state.
TEST(ClassTables, ConfigStateFollowsTheStateTable) {
  struct Case {
    const char* name;
    std::vector<Event> events;
    ConfigState state;
  };
  using enum ConfigState;
  // Each name gives the state before the last step, or the situation. In "invalid range places
  // nothing" the state stays 3 because level 12 is still free; had the range 12-10 placed it, the
  // level entry would have made it 2.
  const Case kCases[] = {
      {"nothing", {}, kSound},
      {"subcategory alone", {{'S'}}, kSound},
      {"0 + sound level", {{'L', 5}}, kOpenSubcategory},
      {"0 + sound range", {{'R', 5, 9}}, kOpenSubcategory},
      {"1 + sound entry", {{'L', 5}, {'L', 6}}, kOpenSubcategory},
      {"1 + subcategory", {{'L', 5}, {'S'}}, kSound},
      {"entries closed, more open", {{'L', 5}, {'S'}, {'R', 6, 8}}, kOpenSubcategory},
      {"0 + duplicate level", {{'L', 5}, {'S'}, {'L', 5}}, kDuplicateLevel},
      {"1 + duplicate level", {{'L', 5}, {'L', 5}}, kDuplicateLevel},
      {"range overlapping a level", {{'L', 7}, {'S'}, {'R', 5, 9}}, kDuplicateLevel},
      {"level inside a range", {{'R', 5, 9}, {'L', 9}}, kDuplicateLevel},
      {"range lo = hi", {{'S'}, {'R', 10, 10}}, kInvalidRange},
      {"range lo > hi", {{'R', 12, 10}}, kInvalidRange},
      {"2 + sound entry and subcategory", {{'L', 5}, {'L', 5}, {'L', 6}, {'S'}}, kDuplicateLevel},
      {"3 + sound entry and subcategory", {{'R', 9, 9}, {'L', 6}, {'S'}}, kInvalidRange},
      {"invalid range then duplicate", {{'R', 9, 1}, {'L', 6}, {'L', 6}, {'S'}}, kDuplicateLevel},
      {"duplicate then invalid range", {{'L', 6}, {'L', 6}, {'R', 9, 1}, {'S'}}, kInvalidRange},
      {"invalid range places nothing", {{'R', 12, 10}, {'L', 12}}, kInvalidRange},
      {"range #0-5 then level 0", {{'R', 0, 5}, {'S'}, {'L', 0}}, kDuplicateLevel},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ConfigData config;
    ClassTableBuilder tables(&config);
    Apply(c.events, &tables);
    tables.Finish();
    EXPECT_EQ(config.config_state, c.state);
  }
}

// Level 10 gets subcategory 1 before that has a name; the item that follows names it and moves on
// to 2. The range and level 110 then share 2.
TEST(ClassTables, EntriesTakeTheSubcategoryThatFollowsThem) {
  ConfigData config;
  ClassTableBuilder tables(&config);
  tables.AddLevelEntry(10, "New callers");
  tables.AddSubcategory("Non-subscribers");
  tables.AddRangeEntry(20, 29, "Subscribers");
  tables.AddLevelEntry(110, "Sysop");
  tables.AddSubcategory("Members");
  tables.Finish();

  EXPECT_EQ(config.config_state, ConfigState::kSound);
  EXPECT_EQ(config.subcat_count, 2);
  EXPECT_EQ(config.subcat_name[1], "Non-subscribers");
  EXPECT_EQ(config.subcat_name[2], "Members");
  EXPECT_EQ(config.subcat_name[0], "");
  EXPECT_EQ(config.level_class[10], 1);
  for (int l = 20; l <= 29; ++l) EXPECT_EQ(config.level_class[static_cast<size_t>(l)], 2) << l;
  // 19 and 30 border the range 20-29 and must stay undefined.
  EXPECT_EQ(config.level_class[19], 0);
  EXPECT_EQ(config.level_class[30], 0);
  EXPECT_EQ(config.level_class[110], 2);
  EXPECT_EQ(config.level_class[0], 1);
  ASSERT_EQ(config.entries.size(), 3u);
  EXPECT_EQ(config.entries[0].level, 10);
  // A level entry stores 0 as its range end, which tells it from a sound range.
  EXPECT_EQ(config.entries[0].range_end, 0);
  EXPECT_EQ(config.entries[1].level, 20);
  EXPECT_EQ(config.entries[1].range_end, 29);
  EXPECT_EQ(config.entries[2].level, 110);
  EXPECT_EQ(config.level_desc[20].view(), "Subscribers             ");
  // Only the low level of a range takes the description.
  EXPECT_EQ(config.level_desc[21].view(), std::string(24, '\0'));
}

// Level 5 is placed in 1, then again in 2 after item "A". The tables keep the later values, but
// both entries stay in the list, so it can be longer than the number of levels placed.
TEST(ClassTables, DuplicateLevelTakesTheLaterSubcategoryAndDescription) {
  ConfigData config;
  ClassTableBuilder tables(&config);
  tables.AddLevelEntry(5, "first");
  tables.AddSubcategory("A");
  tables.AddLevelEntry(5, "second");
  tables.AddSubcategory("B");
  tables.Finish();
  EXPECT_EQ(config.config_state, ConfigState::kDuplicateLevel);
  EXPECT_EQ(config.level_class[5], 2);
  EXPECT_EQ(config.level_desc[5].view(), "second                  ");
  EXPECT_EQ(config.entries.size(), 2u);
}

// With high at 10 and at 9 the low end isn't below it. The description is stored before that is
// tested, so level 10 has a text but no subcategory.
TEST(ClassTables, InvalidRangeIsAnEntryThatPlacesNothing) {
  for (double high : {10.0, 9.0}) {
    SCOPED_TRACE(high);
    ConfigData config;
    ClassTableBuilder tables(&config);
    tables.AddRangeEntry(10, high, "Broken");
    tables.Finish();
    EXPECT_EQ(config.config_state, ConfigState::kInvalidRange);
    EXPECT_EQ(config.level_class[10], 0);
    EXPECT_EQ(config.level_class[9], 0);
    EXPECT_EQ(config.level_desc[10].view(), "Broken                  ");
    ASSERT_EQ(config.entries.size(), 1u);
    EXPECT_EQ(config.entries[0].level, 10);
    EXPECT_EQ(config.entries[0].range_end, 0);
  }
}

// "First" closes subcategory 1 without entries, so the range 0-5 goes into 2. Finish changes the
// class of level 0 only: level 5 stays in 2 and the description stays too.
TEST(ClassTables, LevelZeroGoesBackToSubcategoryOne) {
  ConfigData config;
  ClassTableBuilder tables(&config);
  tables.AddSubcategory("First");
  tables.AddRangeEntry(0, 5, "Low");
  EXPECT_EQ(config.level_class[0], 2);
  tables.AddSubcategory("Second");
  tables.Finish();
  EXPECT_EQ(config.level_class[0], 1);
  EXPECT_EQ(config.level_class[5], 2);
  EXPECT_EQ(config.level_desc[0].view(), "Low                     ");
}

// Without an item the current subcategory remains 1, so the count is 1 - 1 = 0 although levels
// carry the number 1. State 1 records that these entries were never closed.
TEST(ClassTables, NoSubcategoryLeavesCountZeroAndStateOne) {
  ConfigData config;
  ClassTableBuilder tables(&config);
  tables.AddLevelEntry(10, "x");
  tables.AddRangeEntry(20, 30, "y");
  tables.Finish();
  EXPECT_EQ(config.subcat_count, 0);
  EXPECT_EQ(config.config_state, ConfigState::kOpenSubcategory);
  EXPECT_EQ(config.level_class[10], 1);
  EXPECT_EQ(config.level_class[25], 1);
}

TEST(ClassTables, NamesAndDescriptionsAreCutOrPadded) {
  ConfigData config;
  ClassTableBuilder tables(&config);
  tables.AddSubcategory("Empty group");  // no entries before it: still counted
  tables.AddLevelEntry(1, "A description of exactly thirty");
  tables.AddLevelEntry(2, "");
  // Bytes above 127 and control codes must pass through unchanged; just the padding is added.
  tables.AddLevelEntry(3, "\xff\x80\x1a\x01");
  tables.AddSubcategory("Twenty characters!!!");
  tables.Finish();
  EXPECT_EQ(config.subcat_count, 2);
  // 20 characters cut to 15.
  EXPECT_EQ(config.subcat_name[2], "Twenty characte");
  EXPECT_EQ(config.level_desc[1].view(), "A description of exactly");
  EXPECT_EQ(config.level_desc[2].view(), std::string(24, ' '));
  EXPECT_EQ(config.level_desc[3].view(), "\xff\x80\x1a\x01" + std::string(20, ' '));
}

// The loop compares each level with the unrounded high end, while the entry stores it rounded.
// With 19.6 the last level placed is 19 but the stored end is 20, so the two may differ by one.
TEST(ClassTables, RangeHighLevelKeepsItsFraction) {
  struct Case {
    double low, high;
    int last_placed;
    int16_t stored_end;
  };
  const Case kCases[] = {
      {10, 19, 19, 19},       {10, 19.6, 19, 20},  // loops to 19, stores 20
      {10, 12.5, 12, 12},                          // halves to even
      {10, 13.5, 13, 14},     {10, 10.4, 10, 10},  // 10 < 10.4: a valid range of one level
      {250, 255.4, 255, 255},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.high);
    ConfigData config;
    ClassTableBuilder tables(&config);
    tables.AddRangeEntry(c.low, c.high, "r");
    EXPECT_EQ(config.config_state, ConfigState::kOpenSubcategory);
    EXPECT_EQ(config.level_class[static_cast<size_t>(c.last_placed)], 1);
    // For the range ending at 255 there is no next level to look at; index 256 would be outside
    // the table.
    if (c.last_placed < 255) {
      EXPECT_EQ(config.level_class[static_cast<size_t>(c.last_placed + 1)], 0);
    }
    ASSERT_EQ(config.entries.size(), 1u);
    EXPECT_EQ(config.entries[0].range_end, c.stored_end);
  }
}

// The limits are tested on the rounded value: 255.4 becomes 255 and is taken, 255.5 goes to the
// even 256 and is not. Values such as 9e9 are refused while still a double, before any conversion
// to 16 bits.
TEST(ClassTables, EntriesTheTablesCannotHoldAreIgnoredWithState3) {
  struct Case {
    const char* name;
    char kind;
    double a, b;
    bool taken;
  };
  const Case kCases[] = {
      {"level 255", 'L', 255, 0, true},
      {"level 255.4 rounds to 255", 'L', 255.4, 0, true},
      {"level 256", 'L', 256, 0, false},
      {"level 255.6", 'L', 255.6, 0, false},
      {"level -1", 'L', -1, 0, false},
      {"level 9e9", 'L', 9e9, 0, false},
      {"range 250-255", 'R', 250, 255, true},
      {"range 250-300", 'R', 250, 300, false},
      {"range 250-255.5", 'R', 250, 255.5, false},
      {"range -1-5", 'R', -1, 5, false},
      {"range 300-400", 'R', 300, 400, false},
      {"range 1e9-1e10", 'R', 1e9, 1e10, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ConfigData config;
    ClassTableBuilder tables(&config);
    // Closing an empty subcategory first shows that the state goes from 0 to 1 or 3 through the
    // entry alone.
    tables.AddSubcategory("s");
    if (c.kind == 'L') {
      tables.AddLevelEntry(c.a, "x");
    } else {
      tables.AddRangeEntry(c.a, c.b, "x");
    }
    EXPECT_EQ(config.config_state,
              c.taken ? ConfigState::kOpenSubcategory : ConfigState::kInvalidRange);
    EXPECT_EQ(config.entries.size(), c.taken ? 1u : 0u);
    // A refused entry must leave no trace at any level, not even the part of 250-300 that would
    // fit. Finish isn't called, as it would set level 0 to 1.
    if (!c.taken) {
      for (size_t l = 0; l < kLevelCount; ++l) {
        EXPECT_EQ(config.level_class[l], 0) << l;
        EXPECT_EQ(config.level_desc[l].view(), std::string(24, '\0')) << l;
      }
    }
  }
}

TEST(ClassTables, The257thEntryIsIgnoredWithState3) {
  ConfigData config;
  ClassTableBuilder tables(&config);
  // Levels 0 to 255 each come once, which fills the entry list without a duplicate.
  for (int i = 0; i < kMaxEntries; ++i) tables.AddLevelEntry(i, "x");
  tables.AddSubcategory("All");
  ASSERT_EQ(config.config_state, ConfigState::kSound);
  // Level 7 is already placed, so taking this entry would give state 2, subcategory 2 and a new
  // text. The test for room comes first, so the state is 3 and level 7 keeps what it had.
  tables.AddLevelEntry(7, "extra");
  tables.AddRangeEntry(1, 5, "extra");
  tables.Finish();
  EXPECT_EQ(config.config_state, ConfigState::kInvalidRange);
  EXPECT_EQ(config.entries.size(), 256u);
  EXPECT_EQ(config.level_desc[7].view(), "x                       ");
  EXPECT_EQ(config.level_class[7], 1);
}

// The tenth item moves the current subcategory to 11. From then on level 11 no longer fits and
// makes the state 3, and the eleventh item returns without storing a name or counting on, so the
// count is 11 - 1 = 10.
TEST(ClassTables, SubcategoriesAfterTheTenthAreIgnored) {
  ConfigData config;
  ClassTableBuilder tables(&config);
  for (int i = 1; i <= 11; ++i) {
    tables.AddLevelEntry(i, "x");
    tables.AddSubcategory("Group " + std::to_string(i));
  }
  tables.Finish();
  EXPECT_EQ(config.subcat_count, 10);
  EXPECT_EQ(config.subcat_name[10], "Group 10");
  // The entry before the eleventh item stands after the tenth: not taken.
  EXPECT_EQ(config.config_state, ConfigState::kInvalidRange);
  EXPECT_EQ(config.entries.size(), 10u);
  EXPECT_EQ(config.level_class[10], 10);
  EXPECT_EQ(config.level_class[11], 0);
}

// A surplus item alone is no error: it is dropped without touching the state, unlike a surplus
// entry.
TEST(ClassTables, ElevenSubcategoryItemsAloneStaySound) {
  ConfigData config;
  ClassTableBuilder tables(&config);
  for (int i = 0; i < 11; ++i) tables.AddSubcategory("g");
  tables.Finish();
  EXPECT_EQ(config.subcat_count, 10);
  EXPECT_EQ(config.config_state, ConfigState::kSound);
}

}  // namespace
}  // namespace tierlog
