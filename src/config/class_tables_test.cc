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
  double a = 0;
  double b = 0;
};

void Apply(const std::vector<Event>& events, ConfigData* config) {
  for (const Event& e : events) {
    switch (e.kind) {
      case 'L': AddLevelEntry(e.a, "d", config); break;
      case 'R': AddRangeEntry(e.a, e.b, "d", config); break;
      case 'S': AddSubcategory("s", config); break;
    }
  }
}

TEST(ClassTables, ConfigStateFollowsTheStateTable) {
  struct Case {
    const char* name;
    std::vector<Event> events;
    int16_t state;
  };
  const Case kCases[] = {
      {"nothing", {}, 0},
      {"subcategory alone", {{'S'}}, 0},
      {"0 + sound level", {{'L', 5}}, 1},
      {"0 + sound range", {{'R', 5, 9}}, 1},
      {"1 + sound entry", {{'L', 5}, {'L', 6}}, 1},
      {"1 + subcategory", {{'L', 5}, {'S'}}, 0},
      {"entries closed, more open", {{'L', 5}, {'S'}, {'R', 6, 8}}, 1},
      {"0 + duplicate level", {{'L', 5}, {'S'}, {'L', 5}}, 2},
      {"1 + duplicate level", {{'L', 5}, {'L', 5}}, 2},
      {"range overlapping a level", {{'L', 7}, {'S'}, {'R', 5, 9}}, 2},
      {"level inside a range", {{'R', 5, 9}, {'L', 9}}, 2},
      {"range lo = hi", {{'S'}, {'R', 10, 10}}, 3},
      {"range lo > hi", {{'R', 12, 10}}, 3},
      {"2 + sound entry and subcategory", {{'L', 5}, {'L', 5}, {'L', 6}, {'S'}}, 2},
      {"3 + sound entry and subcategory", {{'R', 9, 9}, {'L', 6}, {'S'}}, 3},
      {"invalid range then duplicate", {{'R', 9, 1}, {'L', 6}, {'L', 6}, {'S'}}, 2},
      {"duplicate then invalid range", {{'L', 6}, {'L', 6}, {'R', 9, 1}, {'S'}}, 3},
      {"invalid range places nothing", {{'R', 12, 10}, {'L', 12}}, 3},
      {"range #0-5 then level 0", {{'R', 0, 5}, {'S'}, {'L', 0}}, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ConfigData config;
    Apply(c.events, &config);
    FinishTables(&config);
    EXPECT_EQ(config.config_state, c.state);
  }
}

TEST(ClassTables, EntriesTakeTheSubcategoryThatFollowsThem) {
  ConfigData config;
  AddLevelEntry(10, "New callers", &config);
  AddSubcategory("Non-subscribers", &config);
  AddRangeEntry(20, 29, "Subscribers", &config);
  AddLevelEntry(110, "Sysop", &config);
  AddSubcategory("Members", &config);
  FinishTables(&config);

  EXPECT_EQ(config.config_state, 0);
  EXPECT_EQ(config.subcat_count, 2.0);
  EXPECT_EQ(config.subcat_name[1], "Non-subscribers");
  EXPECT_EQ(config.subcat_name[2], "Members");
  EXPECT_EQ(config.subcat_name[0], "");
  EXPECT_EQ(config.level_class[10], 1);
  for (int l = 20; l <= 29; ++l) EXPECT_EQ(config.level_class[static_cast<size_t>(l)], 2) << l;
  EXPECT_EQ(config.level_class[19], 0);
  EXPECT_EQ(config.level_class[30], 0);
  EXPECT_EQ(config.level_class[110], 2);
  EXPECT_EQ(config.level_class[0], 1);
  ASSERT_EQ(config.entries.size(), 3u);
  EXPECT_EQ(config.entries[0].level, 10);
  EXPECT_EQ(config.entries[0].range_end, 0);
  EXPECT_EQ(config.entries[1].level, 20);
  EXPECT_EQ(config.entries[1].range_end, 29);
  EXPECT_EQ(config.entries[2].level, 110);
  EXPECT_EQ(config.level_desc[20].view(), "Subscribers             ");
  // Only the low level of a range takes the description.
  EXPECT_EQ(config.level_desc[21].view(), std::string(24, '\0'));
}

TEST(ClassTables, DuplicateLevelTakesTheLaterSubcategoryAndDescription) {
  ConfigData config;
  AddLevelEntry(5, "first", &config);
  AddSubcategory("A", &config);
  AddLevelEntry(5, "second", &config);
  AddSubcategory("B", &config);
  FinishTables(&config);
  EXPECT_EQ(config.config_state, 2);
  EXPECT_EQ(config.level_class[5], 2);
  EXPECT_EQ(config.level_desc[5].view(), "second                  ");
  EXPECT_EQ(config.entries.size(), 2u);
}

TEST(ClassTables, InvalidRangeIsAnEntryThatPlacesNothing) {
  for (double high : {10.0, 9.0}) {
    SCOPED_TRACE(high);
    ConfigData config;
    AddRangeEntry(10, high, "Broken", &config);
    FinishTables(&config);
    EXPECT_EQ(config.config_state, 3);
    EXPECT_EQ(config.level_class[10], 0);
    EXPECT_EQ(config.level_class[9], 0);
    EXPECT_EQ(config.level_desc[10].view(), "Broken                  ");
    ASSERT_EQ(config.entries.size(), 1u);
    EXPECT_EQ(config.entries[0].level, 10);
    EXPECT_EQ(config.entries[0].range_end, 0);
  }
}

TEST(ClassTables, LevelZeroGoesBackToSubcategoryOne) {
  ConfigData config;
  AddSubcategory("First", &config);
  AddRangeEntry(0, 5, "Low", &config);
  EXPECT_EQ(config.level_class[0], 2);
  AddSubcategory("Second", &config);
  FinishTables(&config);
  EXPECT_EQ(config.level_class[0], 1);
  EXPECT_EQ(config.level_class[5], 2);
  EXPECT_EQ(config.level_desc[0].view(), "Low                     ");
}

TEST(ClassTables, NoSubcategoryLeavesCountZeroAndStateOne) {
  ConfigData config;
  AddLevelEntry(10, "x", &config);
  AddRangeEntry(20, 30, "y", &config);
  FinishTables(&config);
  EXPECT_EQ(config.subcat_count, 0.0);
  EXPECT_EQ(config.config_state, 1);
  EXPECT_EQ(config.level_class[10], 1);
  EXPECT_EQ(config.level_class[25], 1);
}

TEST(ClassTables, NamesAndDescriptionsAreCutOrPadded) {
  ConfigData config;
  AddSubcategory("Empty group", &config);  // no entries before it: still counted
  AddLevelEntry(1, "A description of exactly thirty", &config);
  AddLevelEntry(2, "", &config);
  AddLevelEntry(3, "\xff\x80\x1a\x01", &config);
  AddSubcategory("Twenty characters!!!", &config);
  FinishTables(&config);
  EXPECT_EQ(config.subcat_count, 2.0);
  EXPECT_EQ(config.subcat_name[2], "Twenty characte");
  EXPECT_EQ(config.level_desc[1].view(), "A description of exactly");
  EXPECT_EQ(config.level_desc[2].view(), std::string(24, ' '));
  EXPECT_EQ(config.level_desc[3].view(), "\xff\x80\x1a\x01" + std::string(20, ' '));
}

TEST(ClassTables, RangeHighLevelKeepsItsFraction) {
  struct Case {
    double low, high;
    int last_placed;
    int16_t stored_end;
    int16_t state;
  };
  const Case kCases[] = {
      {10, 19, 19, 19, 1},       {10, 19.6, 19, 20, 1},  // loops to 19, stores 20
      {10, 12.5, 12, 12, 1},                             // halves to even
      {10, 13.5, 13, 14, 1},     {10, 10.4, 10, 10, 1},  // 10 < 10.4: a valid range of one level
      {250, 255.4, 255, 255, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.high);
    ConfigData config;
    AddRangeEntry(c.low, c.high, "r", &config);
    EXPECT_EQ(config.config_state, c.state);
    EXPECT_EQ(config.level_class[static_cast<size_t>(c.last_placed)], 1);
    if (c.last_placed < 255) {
      EXPECT_EQ(config.level_class[static_cast<size_t>(c.last_placed + 1)], 0);
    }
    ASSERT_EQ(config.entries.size(), 1u);
    EXPECT_EQ(config.entries[0].range_end, c.stored_end);
  }
}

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
    AddSubcategory("s", &config);
    if (c.kind == 'L') {
      AddLevelEntry(c.a, "x", &config);
    } else {
      AddRangeEntry(c.a, c.b, "x", &config);
    }
    EXPECT_EQ(config.config_state, c.taken ? 1 : 3);
    EXPECT_EQ(config.entries.size(), c.taken ? 1u : 0u);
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
  for (int i = 0; i < kMaxEntries; ++i) AddLevelEntry(i, "x", &config);
  AddSubcategory("All", &config);
  ASSERT_EQ(config.config_state, 0);
  AddLevelEntry(7, "extra", &config);
  AddRangeEntry(1, 5, "extra", &config);
  FinishTables(&config);
  EXPECT_EQ(config.config_state, 3);
  EXPECT_EQ(config.entries.size(), 256u);
  EXPECT_EQ(config.level_desc[7].view(), "x                       ");
  EXPECT_EQ(config.level_class[7], 1);
}

TEST(ClassTables, SubcategoriesAfterTheTenthAreIgnored) {
  ConfigData config;
  for (int i = 1; i <= 11; ++i) {
    AddLevelEntry(i, "x", &config);
    AddSubcategory("Group " + std::to_string(i), &config);
  }
  FinishTables(&config);
  EXPECT_EQ(config.subcat_count, 10.0);
  EXPECT_EQ(config.subcat_name[10], "Group 10");
  // The entry before the eleventh item stands after the tenth: not taken.
  EXPECT_EQ(config.config_state, 3);
  EXPECT_EQ(config.entries.size(), 10u);
  EXPECT_EQ(config.level_class[10], 10);
  EXPECT_EQ(config.level_class[11], 0);
}

TEST(ClassTables, ElevenSubcategoryItemsAloneStaySound) {
  ConfigData config;
  for (int i = 0; i < 11; ++i) AddSubcategory("g", &config);
  FinishTables(&config);
  EXPECT_EQ(config.subcat_count, 10.0);
  EXPECT_EQ(config.config_state, 0);
}

}  // namespace
}  // namespace tierlog
