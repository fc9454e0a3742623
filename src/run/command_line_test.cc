#include "run/command_line.h"

#include <gtest/gtest.h>

namespace tierlog {
namespace {

TEST(CommandLine, PrepareTailSkipsLeadingBlanksAndUpperCases) {
  EXPECT_EQ(PrepareTail("   my.cfg /g "), "MY.CFG /G ");
  EXPECT_EQ(PrepareTail(""), "");
  EXPECT_EQ(PrepareTail("a\xe4z"), "A\xe4Z");  // only a-z change
  EXPECT_EQ(PrepareTail("x.cfg\r/G"), "X.CFG");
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
  EXPECT_EQ(none.sharing_text, "OFF");
  EXPECT_EQ(none.page_end_text, "");
  EXPECT_FALSE(none.colors_on());
  EXPECT_EQ(none.tab_shift, 0);

  EXPECT_EQ(OptionsFromTail("C:/SYS/X.CFG").sharing_text, "ON");
  EXPECT_EQ(OptionsFromTail("/F").page_end_text, "\f");

  RunOptions graphics = OptionsFromTail("X /F/G");
  EXPECT_EQ(graphics.page_end_text, "@WAIT@");  // /G wins over /F
  EXPECT_EQ(graphics.color_code[0], "@X03");
  EXPECT_EQ(graphics.color_code[1], "@X07");
  EXPECT_EQ(graphics.color_code[6], "@X0E");
  EXPECT_EQ(graphics.color_code[7], "@X0F");
  EXPECT_EQ(graphics.pause_off_text, "@POFF@");
  EXPECT_EQ(graphics.pause_on_text, "@PON@");
  EXPECT_EQ(graphics.clear_text, "@CLS@");
  EXPECT_EQ(graphics.tab_shift, 4);
  EXPECT_EQ(graphics.sharing_text, "OFF");
}

}  // namespace
}  // namespace tierlog
