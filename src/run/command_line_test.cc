/*
 * Checks how a command tail becomes a prepared tail, a first word, a configuration name and a set
 * of options. The tests hand literal tails straight to the functions, with no files or environment
 * between them. The configuration name and the switches are tried on text already in upper case,
 * as those functions take the tail that PrepareTail gives. The switch test goes on to the texts
 * that the report options derive from the switches.
 */
#include "run/command_line.h"

#include <gtest/gtest.h>

namespace tierlog {
namespace {

TEST(CommandLine, PrepareTailSkipsLeadingBlanksAndUpperCases) {
  EXPECT_EQ(PrepareTail("   my.cfg /g "), "MY.CFG /G ");
  EXPECT_EQ(PrepareTail(""), "");
  EXPECT_EQ(PrepareTail("a\xe4z"), "A\xe4Z");  // only a-z change
  EXPECT_EQ(PrepareTail("x.cfg\r/G"), "X.CFG");
  // The length 8 takes in the NUL and the "/G" behind it. Without it the view itself would end at
  // the NUL, and the cut would go untested.
  EXPECT_EQ(PrepareTail(std::string_view("x.cfg\0/G", 8)), "X.CFG");
}

TEST(CommandLine, FirstWordEndsAtABlankCrOrNul) {
  EXPECT_EQ(FirstWord("  --Help me"), "--Help");
  EXPECT_EQ(FirstWord("/?"), "/?");
  EXPECT_EQ(FirstWord("MY.CFG/G /S"), "MY.CFG/G");
  EXPECT_EQ(FirstWord("x\r--y"), "x");
  EXPECT_EQ(FirstWord(std::string_view("--a\0b", 5)), "--a");
  EXPECT_EQ(FirstWord("   "), "");
}

TEST(CommandLine, ConfigNameFromTail) {
  struct Case {
    std::string_view tail;
    std::string_view expected;
  };
  // A slash inside a path cuts the name just as a switch does: in "C:/SYS/X.CFG" it is the third
  // character, so the two of "C:" stay.
  constexpr Case kCases[] = {
      {"", "TIERLOG.CFG"},
      {"/G", "TIERLOG.CFG"},
      {"/S MY.CFG", "TIERLOG.CFG"},
      {"MY.CFG/G", "MY.CFG"},
      {"MY.CFG /G", "MY.CFG"},
      {"MY.CFG", "MY.CFG"},
      {"A B /F", "A"},
      {"C:/SYS/X.CFG", "C:"},
      {"C:\\PCB\\TIERLOG.CFG /S", "C:\\PCB\\TIERLOG.CFG"},
      {"MY.CFG  ", "MY.CFG"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.tail);
    EXPECT_EQ(ConfigNameFromTail(c.tail), c.expected);
  }
}

TEST(CommandLine, SwitchesAreFoundAnywhere) {
  RunOptions none = OptionsFromTail("MY.CFG");
  EXPECT_FALSE(none.sharing);
  EXPECT_EQ(none.SharingText(), "OFF");
  EXPECT_EQ(none.report.page_end, PageEnd::kNone);
  EXPECT_EQ(none.report.PageEndText(), "");
  EXPECT_FALSE(none.report.graphics);
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(none.report.ColorCode(i), "") << i;
  EXPECT_EQ(none.report.PauseOffText(), "");
  EXPECT_EQ(none.report.PauseOnText(), "");
  EXPECT_EQ(none.report.ClearText(), "");
  EXPECT_EQ(none.report.TabShift(), 0);

  // The "/S" of the directory counts as the switch, as the search pays no heed to where a word
  // begins.
  RunOptions sharing = OptionsFromTail("C:/SYS/X.CFG");
  EXPECT_TRUE(sharing.sharing);
  EXPECT_EQ(sharing.SharingText(), "ON");
  RunOptions form_feed = OptionsFromTail("/F");
  EXPECT_EQ(form_feed.report.page_end, PageEnd::kFormFeed);
  EXPECT_EQ(form_feed.report.PageEndText(), "\f");
  EXPECT_FALSE(form_feed.report.graphics);

  RunOptions graphics = OptionsFromTail("X /F/G");
  const ReportOptions& report = graphics.report;
  EXPECT_EQ(report.page_end, PageEnd::kWait);  // /G wins over /F
  EXPECT_EQ(report.PageEndText(), "@WAIT@");
  EXPECT_TRUE(report.graphics);
  const std::string_view kCodes[] = {"@X03", "@X07", "@X09", "@X0A",
                                     "@X0B", "@X0C", "@X0E", "@X0F"};
  // The bound must stay the size of kCodes, which is read with the same index.
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(report.ColorCode(i), kCodes[i]) << i;
  EXPECT_EQ(report.PauseOffText(), "@POFF@");
  EXPECT_EQ(report.PauseOnText(), "@PON@");
  EXPECT_EQ(report.ClearText(), "@CLS@");
  EXPECT_EQ(report.TabShift(), 4);
  EXPECT_FALSE(graphics.sharing);
  EXPECT_EQ(graphics.SharingText(), "OFF");
}

}  // namespace
}  // namespace tierlog
