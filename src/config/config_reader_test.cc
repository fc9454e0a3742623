/*
 * Checks the configuration reader from its two cutting functions up to whole texts. The cutters
 * are called directly with single items; the other tests pass a text to ReadConfiguration and look
 * at the error raised or at the ConfigData it fills, a fresh one for each text. Texts meant to
 * succeed start with a log list and a report name, since those two are read by position and not by
 * kind. Most level entries are followed by a "*" item, because entries left after the last one
 * change the state.
 */
#include "config/config_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "common/byte_stream.h"
#include "common/error.h"
#include "common/line_reader.h"
#include "support/expect_error.h"

namespace tierlog {
namespace {

using test::ExpectError;
using test::RaisedNumber;

// Descriptions are stored at a fixed 24 bytes, so an expected text has to be filled up with blanks
// before it is compared.
std::string Pad(std::string_view text) {
  std::string padded(text);
  padded.resize(24, ' ');
  return padded;
}

TEST(ConfigReader, CutsLevelEntries) {
  struct Case {
    std::string_view item;
    double level;
    std::string_view description;
  };
  // The level field is the first three bytes whatever they hold. In "5 1st callers" it is "5 1",
  // whose blank is ignored, so the level is 51 and the description starts at "st".
  const Case kCases[] = {
      {"5 Users", 5, "sers"},  // the first letter falls into the level field
      {"5  Users", 5, "Users"},   {"005 Users", 5, "Users"}, {"5 1st callers", 51, "st callers"},
      {"110Sysop", 110, "Sysop"}, {"0.4 x", 0, "x"},         {"2.5x", 2, "x"},  // rounds to even
      {"3.5x", 4, "x"},           {"255", 255, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.item);
    LevelEntryCut cut = CutLevelEntry(c.item);
    EXPECT_EQ(cut.level, c.level);
    EXPECT_EQ(cut.description, c.description);
  }
}

TEST(ConfigReader, CutsRangeEntries) {
  struct Case {
    std::string_view item;
    double low, high;
    std::string_view description;
  };
  // Blanks inside a number are ignored, but the description still starts after the first one. "#1
  // 0-2 0 x" therefore gives 10 and 20, with "0-2 0 x" as its description. In "#1-19.6 x" the high
  // field is "19.", which drops the fraction.
  const Case kCases[] = {
      {"#10-19 Regular users", 10, 19, "Regular users"},
      {"#10-19", 10, 19, "#10-19"},
      {"#5-9 x", 5, 9, "x"},
      {"#-5 x", 0, 5, "x"},
      {"#20-29 Subscribers", 20, 29, "Subscribers"},
      {"#1-9.6 x", 1, 9.6, "x"},  // the high level keeps its fraction
      {"#1-19.6 x", 1, 19, "x"},  // three characters after the "-"
      {"#2.5-3 x", 2, 3, "x"},    // the low level is rounded
      {"#1 0-2 0 x", 10, 20, "0-2 0 x"},
      {"#10-", 10, 0, "#10-"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.item);
    RangeEntryCut cut = CutRangeEntry(c.item);
    EXPECT_EQ(cut.low, c.low);
    EXPECT_EQ(cut.high, c.high);
    EXPECT_EQ(cut.description, c.description);
  }
}

TEST(ConfigReader, FailuresNameTheLineOfTheItemThatFailed) {
  ExpectError(5, [] { CutLevelEntry("25"); });
  ExpectError(5, [] { CutRangeEntry("#10 x"); });
  struct Case {
    std::string_view text;
    int error;
    int64_t line;  // -1: left as it was
  };
  const Case kCases[] = {
      {"", 62, -1},     // empty file: no first line
      {"LOGS", 62, 1},  // no report name
      {"LOGS\r\n", 62, 2},
      {"LOGS\r\nREPORT\r\n   ", 62, 3},     // blanks at the end
      {"LOGS\r\nREPORT\r\n25\r\n", 5, 3},   // level entry of two characters
      {"LOGS\r\nREPORT\r\n7  \r\n", 5, 3},  // trailing blanks go first
      {"LOGS\r\nREPORT\r\n@T\r\n\r\n; x\r\n#10 x\r\n*M\r\n", 5, 6},
      {"LOGS\r\nREPORT\r\n@T,  10\r\n", 5, 3},           // the second item of a line
      {"LOGS\r\nREPORT\r\n\"A\r\nB\"\r\n10\r\n", 5, 5},  // a quoted item spans lines
      {"LOGS\r\nREPORT\n\r@T\r\n10\r\n", 5, 3},          // a CR after an LF ends no line
      {"LOGS\nREPORT\n10 Users\n*M\n", 62, 1},           // converted: all one first line
      {"LOGS\r\nREPORT\r\n", 0, -1},
      {"LOGS\r\nREPORT", 0, -1},
      {"LOGS\r\nREPORT\r\n0\r\n", 0, -1},  // a short remark is not cut
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
    ConfigData config;
    // No real line is -1, so finding it afterwards proves that the reader did not write to it.
    int64_t line = -1;
    EXPECT_EQ(RaisedNumber([&] { ReadConfiguration(c.text, &config, &line); }), c.error);
    EXPECT_EQ(line, c.line);
  }
}

TEST(ConfigReader, ReadsTheExampleFile) {
  const std::string_view kText =
      "C:\\PCB\\CALLER,1,2\r\n"
      "C:\\PCB\\SECURITY.RPT\r\n"
      "@Calls by security level\r\n"
      "&C:\\PCB\\SECURITY.HST\r\n"
      "0  Locked out\r\n"
      "10 New callers\r\n"
      "*Non-subscribers\r\n"
      "#20-29 Subscribers\r\n"
      "110Sysop\r\n"
      "*Members\r\n";
  ConfigData config;
  ReadConfiguration(kText, &config);
  EXPECT_EQ(config.log_list, "C:\\PCB\\CALLER,1,2");
  EXPECT_EQ(config.report_name, "C:\\PCB\\SECURITY.RPT");
  EXPECT_EQ(config.report_title, "Calls by security level");
  EXPECT_EQ(config.history_name, "C:\\PCB\\SECURITY.HST");
  EXPECT_EQ(config.minutes_marker, "      Minutes Used:");
  EXPECT_EQ(config.subcat_count, 2);
  EXPECT_EQ(config.subcat_name[1], "Non-subscribers");
  EXPECT_EQ(config.subcat_name[2], "Members");
  EXPECT_EQ(config.config_state, ConfigState::kSound);

  ASSERT_EQ(config.entries.size(), 3u);
  EXPECT_EQ(config.entries[0].level, 10);
  EXPECT_EQ(config.entries[0].range_end, 0);
  EXPECT_EQ(config.entries[1].level, 20);
  EXPECT_EQ(config.entries[1].range_end, 29);
  EXPECT_EQ(config.entries[2].level, 110);
  EXPECT_EQ(config.entries[2].range_end, 0);

  // A "*" item takes the entries before it: level 10 goes to subcategory 1, levels 20 to 29 and
  // 110 to subcategory 2. Level 0 is expected in subcategory 1 although its line counts as a
  // remark and adds no entry.
  for (size_t level = 0; level < kLevelCount; ++level) {
    int16_t expected = 0;
    if (level == 0 || level == 10) expected = 1;
    if ((level >= 20 && level <= 29) || level == 110) expected = 2;
    EXPECT_EQ(config.level_class[level], expected) << level;
  }
  EXPECT_EQ(config.level_desc[10].view(), Pad("New callers"));
  EXPECT_EQ(config.level_desc[20].view(), Pad("Subscribers"));
  EXPECT_EQ(config.level_desc[110].view(), Pad("Sysop"));
  EXPECT_EQ(config.level_desc[0].view(), std::string(24, '\0'));  // the remark set nothing
}

TEST(ConfigReader, ActsOnEachKindOfItem) {
  const std::string kSeventy(70, 'T');
  // The unquoted "10 Regular, paying" splits at its comma. "10 Regular" is a second entry for
  // level 10, while "paying" has the value 0 in its first three bytes and passes as a remark.
  const std::string text =
      "LOGS\r\n"
      "\"REPORT  \"\r\n"  // a quoted report name keeps its blanks
      "@   " +
      kSeventy +
      "\r\n"
      "@   Second title  \r\n"  // a later title replaces the first
      "%Time Used:\r\n"
      "& HIST\r\n"
      "; a remark, and another\r\n"
      "\r\n"
      "\"10 Regular, paying   \",10 Regular, paying\r\n"
      "*   Regulars  \r\n";
  ConfigData config;
  ReadConfiguration(text, &config);
  EXPECT_EQ(config.report_name, "REPORT  ");
  EXPECT_EQ(config.report_title, "Second title");
  EXPECT_EQ(config.minutes_marker, "      Time Used:");
  EXPECT_EQ(config.history_name, "HIST");
  EXPECT_EQ(config.subcat_name[1], "Regulars");
  // Both entries name level 10: the quoted one keeps its comma.
  ASSERT_EQ(config.entries.size(), 2u);
  // A repeated level is still entered, and its later description replaces the earlier one.
  EXPECT_EQ(config.config_state, ConfigState::kDuplicateLevel);
  EXPECT_EQ(config.level_desc[10].view(), Pad("Regular"));

  ConfigData first;
  ReadConfiguration("LOGS\r\nR\r\n\"10 Regular, paying  \"\r\n*S\r\n", &first);
  EXPECT_EQ(first.level_desc[10].view(), Pad("Regular, paying"));
  EXPECT_EQ(first.config_state, ConfigState::kSound);

  ConfigData long_title;
  ReadConfiguration("LOGS\r\nR\r\n@   " + kSeventy + "\r\n", &long_title);
  EXPECT_EQ(long_title.report_title, std::string(60, 'T'));
}

TEST(ConfigReader, SeveralItemsOnOneLineReadAsSeparateLines) {
  ConfigData one_line;
  // The blanks after the commas are skipped before each item, and the last item ends with the text
  // instead of a CR.
  ReadConfiguration("L\r\nR,  10 Ten,  *First,#20-25 Range,  *Second", &one_line);
  ConfigData lines;
  ReadConfiguration("L\r\nR\r\n10 Ten\r\n*First\r\n#20-25 Range\r\n*Second\r\n", &lines);
  for (const ConfigData* c : {&one_line, &lines}) {
    EXPECT_EQ(c->subcat_count, 2);
    EXPECT_EQ(c->config_state, ConfigState::kSound);
    EXPECT_EQ(c->level_class[10], 1);
    EXPECT_EQ(c->level_class[25], 2);
    EXPECT_EQ(c->level_desc[20].view(), Pad("Range"));
    EXPECT_EQ(c->subcat_name[2], "Second");
  }
}

TEST(ConfigReader, LevelsOutsideTheTablesSetState3AndAreIgnored) {
  struct Case {
    std::string_view item;
    bool taken;
  };
  // Both ends of a range must fit 0 to 255, and an entry that does not fit is dropped whole:
  // "#250-300" does not leave levels 250 to 255 behind.
  const Case kCases[] = {
      {"255 Top", true},      {"256 Over", false},
      {"-1 Under", false},    {"1E9 Huge", false},
      {"#250-255 Top", true}, {"#250-300 Over", false},
      {"#300-5 Over", false}, {"#2-1E3 Over", false},
      {"#250-255.6", true},  // the high level is "255": three characters
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.item);
    ConfigData config;
    // The closing "*S" keeps a valid entry from ending in kOpenSubcategory, so the state depends
    // on the tested item alone.
    ReadConfiguration("L\r\nR\r\n" + std::string(c.item) + "\r\n*S\r\n", &config);
    EXPECT_EQ(config.config_state, c.taken ? ConfigState::kSound : ConfigState::kInvalidRange);
    EXPECT_EQ(config.entries.size(), c.taken ? 1u : 0u);
  }
}

TEST(ConfigReader, TextAfterCtrlZIsNotRead) {
  // The literal is split after \x1a because a hex escape takes in every hex digit that follows,
  // and "20" would become part of it.
  StringSource source(
      "L\r\nR\r\n10 Ten\r\n*S\r\n\x1a"
      "20 Twenty\r\n*T\r\n");
  std::string text = ReadAllText(&source);
  ConfigData config;
  ReadConfiguration(text, &config);
  EXPECT_EQ(config.subcat_count, 1);
  EXPECT_EQ(config.level_class[20], 0);
  EXPECT_EQ(config.entries.size(), 1u);
}

TEST(ConfigReader, EveryByteSurvivesInNamesAndDescriptions) {
  std::string high;
  for (int b = 128; b < 256; ++b) high.push_back(static_cast<char>(b));
  std::string low;
  // CR and LF would end or alter an unquoted item, so they are left out, which leaves 29 bytes.
  // The text goes straight to ReadConfiguration, so the 0x1a among them cuts nothing off.
  for (int b = 1; b < 32; ++b) {
    if (b != '\r' && b != '\n') low.push_back(static_cast<char>(b));
  }
  ConfigData config;
  ReadConfiguration("L" + high + "\r\nR" + high + "\r\n@\x01" + high + "\r\n&" + low + "\r\n\"10 " +
                        low + "\"\r\n*\xff\x80\x01z\r\n",
                    &config);
  EXPECT_EQ(config.log_list, "L" + high);
  EXPECT_EQ(config.report_name, "R" + high);
  // The \x01 counts towards the 60 characters of the title, leaving room for 59 of the 128 high
  // bytes.
  EXPECT_EQ(config.report_title, "\x01" + high.substr(0, 59));
  EXPECT_EQ(config.history_name, low);
  EXPECT_EQ(config.level_desc[10].view(), low.substr(0, 24));
  EXPECT_EQ(config.subcat_name[1], "\xff\x80\x01z");
}

}  // namespace
}  // namespace tierlog
