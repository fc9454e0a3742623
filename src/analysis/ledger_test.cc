#include "analysis/ledger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/expect_error.h"
#include "support/memory_environment.h"

namespace tierlog {
namespace {

const LedgerBlock kFirst = {
    .from_stamp = 0,
    .to_stamp = 9403292258,
    .run_stamp = 199403300415,
    .days = {{.day = 940328, .levels = {{0, 2, 1}, {10, 5, 120}}, .new_user_aborts = 1},
             {.day = 940329, .levels = {{20, 1, -3}}, .new_user_aborts = 0}},
    .logs_read = {"CALLER1"},
};
const LedgerBlock kSecond = {
    .from_stamp = 9403292258,
    .to_stamp = 9403302301,
    .run_stamp = 199403310415,
    .days = {{.day = 940330, .levels = {{255, 2147483647, -2147483647}}, .new_user_aborts = 7},
             {.day = kUndatedDay, .levels = {{10, 1, 4}}, .new_user_aborts = 0}},
    // A name the list CALLER,, makes ends in a comma.
    .logs_read = {"CALLER1", "C:\\PCB\\CALLER,"},
};
// Each block's list holds the one's before: a run adds to it.
const LedgerBlock kEmpty = {.from_stamp = 9403302301,
                            .to_stamp = 9403302301,
                            .run_stamp = 199404010415,
                            .days = {},
                            .logs_read = {"CALLER1", "C:\\PCB\\CALLER,", "NODE \"4\"\nB"}};

std::string Ledger(std::initializer_list<LedgerBlock> blocks) {
  std::string text(kLedgerHeader);
  for (const LedgerBlock& block : blocks) text += LedgerBlockText(block);
  return text;
}

TEST(Ledger, TheNameIsTheHistorysWithAnotherExtension) {
  struct Case {
    std::string_view history;
    std::string_view ledger;
  };
  constexpr Case kCases[] = {
      {"SECURITY.HST", "SECURITY.LDG"},
      {"security.hst", "security.ldg"},
      {"Security.hst", "Security.LDG"},
      {"HIST", "HIST.LDG"},
      {"C:\\BBS.DIR\\HIST", "C:\\BBS.DIR\\HIST.LDG"},
      {"bbs.d/hist.dat", "bbs.d/hist.ldg"},
      {"A.B.C", "A.B.LDG"},
      {"X.", "X.LDG"},
      {"&1.", "&1.LDG"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.history);
    EXPECT_EQ(LedgerName(c.history), c.ledger);
  }
}

TEST(Ledger, BlocksAreWrittenAsRowsAndReadBack) {
  EXPECT_EQ(LedgerBlockText(kFirst),
            "03-28-94,0,2,1,,,,,\r\n"
            "03-28-94,10,5,120,,,,,\r\n"
            "03-28-94,,,,1,,,,\r\n"
            "03-29-94,20,1,-3,,,,,\r\n"
            ",,,,,0,9403292258,199403300415,CALLER1\r\n");
  const std::string text = Ledger({kFirst, kSecond, kEmpty});
  const LedgerContents contents = ReadLedger(text);
  EXPECT_EQ(contents.blocks, (std::vector<LedgerBlock>{kFirst, kSecond, kEmpty}));
  EXPECT_EQ(contents.header_length, kLedgerHeader.size());
  EXPECT_EQ(contents.block_ends.back(), text.size());
  EXPECT_FALSE(contents.rest.has_value());
  EXPECT_TRUE(ReadLedger("").blocks.empty());
  EXPECT_FALSE(ReadLedger("").rest.has_value());
}

// The logs read are one field, the names a record of their own in it: a
// spreadsheet shows them as a list, and every name a list can make reads
// back, the separator's neighbours in it too.
TEST(Ledger, TheLogsReadAreOneFieldInWhichEveryNameReadsBack) {
  struct Case {
    std::vector<std::string> logs;
    std::string_view field;
  };
  const Case kCases[] = {
      {{}, ""},
      {{"CALLER1"}, "CALLER1"},
      {{"C:\\PCB\\CALLER1", "C:\\PCB\\CALLER2"}, "\"C:\\PCB\\CALLER1,C:\\PCB\\CALLER2\""},
      {{"CALLER,"}, "\"\"\"CALLER,\"\"\""},
      {{"CALLER,", "CALLER"}, "\"\"\"CALLER,\"\",CALLER\""},
      {{"A\"B"}, "\"\"\"A\"\"\"\"B\"\"\""},
      {{"X;Y", "a b ", "\tT"}, "\"X;Y,a b ,\tT\""},
      {{"LINE\nFEED"}, "\"\"\"LINE\nFEED\"\"\""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.field);
    LedgerBlock block = kEmpty;
    block.logs_read = c.logs;
    EXPECT_EQ(LedgerEndRow(block),
              ",,,,,9403302301,9403302301,199404010415," + std::string(c.field) + "\r\n");
    const LedgerContents contents = ReadLedger(Ledger({kFirst, block}));
    ASSERT_EQ(contents.blocks.size(), 2u);
    EXPECT_FALSE(contents.rest.has_value());
    EXPECT_EQ(contents.blocks[1].logs_read, c.logs);
  }
}

// A name is one log whatever the case of its letters and whichever
// separator it has, as the run opens it; nothing else is folded.
TEST(Ledger, TheListAddsTheNamesItDoesNotHold) {
  struct Case {
    std::vector<std::string> read;
    std::vector<std::string> after;
  };
  const std::vector<std::string> before = {"C:\\PCB\\CALLER1", "caller2"};
  const Case kCases[] = {
      {{}, before},
      {{"c:\\pcb\\caller1", "CALLER2", "C:/PCB/CALLER1"}, before},
      {{"CALLER3", "C:\\PCB\\CALLER1", "caller3"}, {"C:\\PCB\\CALLER1", "caller2", "CALLER3"}},
      {{"C:\\PCB\\CALLER1 ", "C:\\PCB\\\\CALLER1", "CALLER2."},
       {"C:\\PCB\\CALLER1", "caller2", "C:\\PCB\\CALLER1 ", "C:\\PCB\\\\CALLER1", "CALLER2."}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.read));
    std::vector<std::string> list = before;
    AddLogsRead(c.read, &list);
    EXPECT_EQ(list, c.after);
  }
  EXPECT_TRUE(LogsReadHold(before, "CALLER2"));
  EXPECT_FALSE(LogsReadHold(before, "CALLER"));
  EXPECT_FALSE(LogsReadHold({}, "CALLER2"));
}

// The blocks up to the last the history holds are kept: a history put back
// to a copy from before the second run keeps only the first block.
TEST(Ledger, TheBlocksAfterTheLastReachedOneAreDropped) {
  const std::string text = Ledger({kFirst, kSecond, kEmpty});
  const LedgerContents contents = ReadLedger(text);
  struct Case {
    double history_stamp;
    size_t reached;
  };
  constexpr Case kCases[] = {
      {0, 0}, {9403292257, 0}, {9403292258, 1}, {9403302300, 1}, {9403302301, 3}, {9999999999, 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.history_stamp);
    const LedgerJudgement judged = JudgeLedger(contents, c.history_stamp);
    EXPECT_EQ(judged.reached, c.reached);
    EXPECT_EQ(judged.kept_length,
              c.reached == 0 ? kLedgerHeader.size() : contents.block_ends[c.reached - 1]);
    EXPECT_FALSE(judged.damaged);
    // The logs read are those of the last block kept, where one is.
    EXPECT_EQ(judged.logs_read, c.reached == 0
                                    ? std::nullopt
                                    : std::optional(contents.blocks[c.reached - 1].logs_read));
    // As the run judges the file before its append.
    test::MemoryEnvironment env;
    env.SetFile("HIST.LDG", text);
    EXPECT_EQ(JudgeLedgerFile("HIST.LDG", c.history_stamp, env.Files()).logs_read,
              judged.logs_read);
  }
}

// A power cut while a block is appended leaves a start of its bytes, and
// perhaps zeros where the file's length went further than its data: the
// block is not read, and it is no damage, as the history never reached it.
TEST(Ledger, ABlockCutShortIsTheRunsThatTheHistoryDidNotReach) {
  const std::string whole = Ledger({kFirst});
  const std::string block = LedgerBlockText(kSecond);
  for (size_t cut = 0; cut <= block.size(); ++cut) {
    for (size_t zeros : {size_t{0}, size_t{5}, block.size() - cut}) {
      SCOPED_TRACE(std::to_string(cut) + " bytes, " + std::to_string(zeros) + " zeros");
      const std::string text = whole + block.substr(0, cut) + std::string(zeros, '\0');
      const LedgerContents contents = ReadLedger(text);
      const bool all = cut == block.size();
      ASSERT_EQ(contents.blocks.size(), all ? 2u : 1u);
      EXPECT_EQ(contents.blocks[0], kFirst);
      const LedgerJudgement judged = JudgeLedger(contents, kFirst.to_stamp);
      EXPECT_EQ(judged.reached, 1u);
      EXPECT_EQ(judged.kept_length, whole.size());
      EXPECT_FALSE(judged.damaged);
    }
  }
  // The first append of a ledger holds its header too.
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    const LedgerJudgement judged = JudgeLedger(ReadLedger(whole.substr(0, cut)), 0);
    EXPECT_EQ(judged.reached, 0u);
    EXPECT_EQ(judged.kept_length, cut < kLedgerHeader.size() ? 0 : kLedgerHeader.size());
    EXPECT_FALSE(judged.damaged);
  }
}

// Rows that no run writes, in a block that the history has reached: an edit
// by hand, a spreadsheet that saved the file in its own form.
TEST(Ledger, RowsThatNoRunWritesInAReachedBlockAreDamage) {
  struct Case {
    std::string_view row;
    std::string_view fault;  // the start of it
  };
  constexpr Case kCases[] = {
      {"3/28/1994,10,5,120,,,,,\r\n", "the day \"3/28/1994\""},
      {"03-28-94,10,5,120\r\n", "4 fields"},
      {"03-28-94,256,5,120,,,,,\r\n", "a level, calls or minutes"},
      {"03-28-94,10,-5,120,,,,,\r\n", "a level, calls or minutes"},
      {"03-28-94,10,2147483648,120,,,,,\r\n", "a level, calls or minutes"},
      {"03-28-94,10, 5,120,,,,,\r\n", "a level, calls or minutes"},
      {"03-28-94,,,,x,,,,\r\n", "new user aborts"},
      {"03-28-94,10,,120,,,,,\r\n", "a row with its fields in the wrong columns"},
      {"03-28-94,10,5,120,,,,,CALLER1\r\n", "a row with its fields in the wrong columns"},
      {",,,,,0,x,1,\r\n", "an end row whose stamps"},
      // An end row of the ledger's form before it named the logs read.
      {",,,,,0,1,1\r\n", "8 fields"},
      // The logs read: a name cut short, text after a name's closing quote,
      // an empty name, which no run writes.
      {",,,,,0,1,1,\"\"\"A\"\r\n", "an end row whose logs read"},
      {",,,,,0,1,1,\"\"\"A\"\"B\"\r\n", "an end row whose logs read"},
      {",,,,,0,1,1,\"A,,B\"\r\n", "an end row whose logs read"},
      {",,,,,0,1,1,\"A,\"\r\n", "an end row whose logs read"},
      {"03-28-94,10,5,120,,,,,\n", "a line cut short"},
      {"\"03-28-94,10,5,120,,,,,\r\n", "a line cut short"},
  };
  const std::string header(kLedgerHeader);
  const std::string first = LedgerBlockText(kFirst);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.row);
    const std::string text = header + first + std::string(c.row) + LedgerBlockText(kSecond);
    const LedgerJudgement judged = JudgeLedger(ReadLedger(text), kSecond.to_stamp);
    EXPECT_TRUE(judged.damaged);
    EXPECT_EQ(judged.line, 7);
    EXPECT_TRUE(judged.fault.starts_with(c.fault)) << judged.fault;
    EXPECT_EQ(judged.reached, 1u);
  }
  const LedgerJudgement headless = JudgeLedger(ReadLedger(first), kFirst.to_stamp);
  EXPECT_TRUE(headless.damaged);
  EXPECT_EQ(headless.line, 1);
  EXPECT_EQ(headless.fault, "the first line is not the ledger's header");
}

// The append: a new ledger gets its header; what the history has not
// reached goes before the block; the block is on the disk when it returns;
// a damaged ledger is left as it is.
TEST(Ledger, AnAppendDropsWhatTheHistoryDidNotReachAndLasts) {
  struct Case {
    std::string what;
    std::optional<std::string> before;  // nullopt: no ledger
    double history_stamp;
    std::string after;
  };
  const std::string cut = LedgerBlockText(kEmpty).substr(0, 9);
  LedgerBlock kOther = kFirst;
  kOther.days.clear();
  kOther.logs_read = {"caller1", "CALLER9"};
  LedgerBlock goes_on = kSecond;
  goes_on.logs_read = {"caller1", "CALLER9", "C:\\PCB\\CALLER,"};
  const Case kCases[] = {
      {"new", std::nullopt, 0, Ledger({kSecond})},
      {"empty", "", 0, Ledger({kSecond})},
      {"a torn header", std::string(kLedgerHeader.substr(0, 7)), 0, Ledger({kSecond})},
      {"grown", Ledger({kFirst}), kFirst.to_stamp, Ledger({kFirst, kSecond})},
      {"an unreached block", Ledger({kFirst, kEmpty}), kFirst.to_stamp, Ledger({kFirst, kSecond})},
      {"a cut-off block", Ledger({kFirst}) + cut + std::string(20, '\0'), kFirst.to_stamp,
       Ledger({kFirst, kSecond})},
      {"a history put back", Ledger({kFirst, kEmpty}), 0, Ledger({kSecond})},
      // The list goes on from the last block kept, whatever the block's own.
      {"the logs read go on", Ledger({kFirst, kOther}), kOther.to_stamp,
       Ledger({kFirst, kOther, goes_on})},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    test::MemoryEnvironment env;
    if (c.before) env.SetFile("HIST.LDG", *c.before);
    const LedgerJudgement judged =
        AppendLedgerBlock("HIST.LDG", c.history_stamp, kSecond, env.Files());
    EXPECT_FALSE(judged.damaged);
    EXPECT_EQ(env.Contents("HIST.LDG"), c.after);
    const std::vector<std::string>& calls = env.native.calls;
    const auto sync = std::find(calls.begin(), calls.end(), "sync HIST.LDG");
    ASSERT_NE(sync, calls.end()) << ::testing::PrintToString(calls);
    // A new ledger's name lasts too; then the file is closed.
    EXPECT_EQ(*std::next(sync), c.before ? "close HIST.LDG" : "sync-directory .");
    EXPECT_EQ(ReadLedgerFile("HIST.LDG", env.Files()), c.after);
  }
  // A ledger longer than a run looks at before it reads one whole.
  LedgerBlock later = kSecond;
  std::string long_ledger(kLedgerHeader);
  for (int run = 0; run < 1000; ++run) {
    later.from_stamp = later.to_stamp;
    later.to_stamp += 1;
    long_ledger += LedgerBlockText(later);
  }
  ASSERT_GT(long_ledger.size(), 100000u);
  for (const bool reached : {true, false}) {
    SCOPED_TRACE(reached ? "a long ledger" : "a long ledger, its last run unreached");
    test::MemoryEnvironment env;
    env.SetFile("HIST.LDG", long_ledger);
    const double history_stamp = reached ? later.to_stamp : later.to_stamp - 1;
    EXPECT_FALSE(AppendLedgerBlock("HIST.LDG", history_stamp, kEmpty, env.Files()).damaged);
    const std::string kept =
        reached ? long_ledger
                : long_ledger.substr(0, long_ledger.size() - LedgerBlockText(later).size());
    EXPECT_EQ(env.Contents("HIST.LDG"), kept + LedgerBlockText(kEmpty));
  }

  // Rows no run writes in the last block, which a run reads: no block.
  // Further back, where only a period's reading looks, they are no matter
  // for the run's append.
  test::MemoryEnvironment env;
  const std::string old_damage =
      std::string(kLedgerHeader) + "x\r\n" + LedgerBlockText(kFirst) + LedgerBlockText(kSecond);
  env.SetFile("OLD.LDG", old_damage);
  EXPECT_FALSE(AppendLedgerBlock("OLD.LDG", kSecond.to_stamp, kEmpty, env.Files()).damaged);
  EXPECT_EQ(env.Contents("OLD.LDG"), old_damage + LedgerBlockText(kEmpty));
  EXPECT_TRUE(JudgeLedger(ReadLedger(*env.Contents("OLD.LDG")), kEmpty.to_stamp).damaged);
  const std::string damaged = Ledger({kFirst}) + "x\r\n" + LedgerBlockText(kEmpty);
  env.SetFile("HIST.LDG", damaged);
  EXPECT_TRUE(AppendLedgerBlock("HIST.LDG", kEmpty.to_stamp, kSecond, env.Files()).damaged);
  EXPECT_EQ(env.Contents("HIST.LDG"), damaged);
  EXPECT_EQ(ReadLedgerFile("NONE.LDG", env.Files()), std::nullopt);
}

// What two readings of a ledger found, compared in full.
void ExpectSameContents(const LedgerContents& a, const LedgerContents& b) {
  EXPECT_EQ(a.blocks, b.blocks);
  EXPECT_EQ(a.block_ends, b.block_ends);
  EXPECT_EQ(a.header_length, b.header_length);
  ASSERT_EQ(a.rest.has_value(), b.rest.has_value());
  if (a.rest) {
    EXPECT_EQ(a.rest->line, b.rest->line);
    EXPECT_EQ(a.rest->fault, b.rest->fault);
    EXPECT_EQ(a.rest->to_stamp, b.rest->to_stamp);
  }
}

// The short way through the rows runs write reads every row as the rules of
// every row read it: rows at the edges of its form, then rows of a ledger
// with bytes put in at random from the characters of its rows.
TEST(Ledger, TheShortWayThroughTheRowsReadsAsTheRules) {
  constexpr std::string_view kRows[] = {
      "03-28-94,255,999999999,-999999999,,,,,\r\n",
      "03-28-94,256,5,120,,,,,\r\n",
      "03-28-94,0010,0000000005,-0,,,,,\r\n",
      "03-28-94,10,1000000000,2147483647,,,,,\r\n",
      "03-28-94,10,5,-2147483648,,,,,\r\n",
      "03-28-94,10,5,-,,,,,\r\n",
      "03-28-94,10,5,120,,,,\r\n",
      "03-28-94,10,5,120,,,,,,\r\n",
      "03-28-94,,,,999999999,,,,\r\n",
      "03-28-94,,,,2147483647,,,,\r\n",
      "03-28-94,,,,,,,,\r\n",
      "03-28-94,,,,5,,,\r\n",
      "00-00-00,10,5,120,,,,,\r\n",
      "02-29-95,10,5,120,,,,,\r\n",
      "02-29-96,10,5,120,,,,,\r\n",
      "03-28-94,10,5,120,,,,,\r",
      "03-28-94,10,5,120,,,,,",
      "03-28-94,10,5\r\n",
      "03-28-94\r\n",
      "\"03-28-94\",10,5,120,,,,,\r\n",
  };
  const std::string header(kLedgerHeader);
  const std::string first = LedgerBlockText(kFirst);
  for (const std::string_view row : kRows) {
    SCOPED_TRACE(row);
    for (const std::string& text : {header + first + std::string(row) + LedgerBlockText(kEmpty),
                                    header + first + std::string(row)}) {
      ExpectSameContents(ReadLedger(text), ReadLedgerByTheRules(text));
    }
  }
  const std::string whole = Ledger({kFirst, kSecond, kEmpty, kFirst, kSecond});
  constexpr std::string_view kBytes = "0123456789,-\r\n\"x";
  uint32_t random = 1991;
  const auto next = [&random](size_t below) {
    random = random * 1103515245 + 12345;
    return static_cast<size_t>(random >> 8) % below;
  };
  for (int round = 0; round < 2000; ++round) {
    std::string text = whole;
    for (size_t change = 1 + next(3); change > 0; --change) {
      const size_t at = kLedgerHeader.size() + next(text.size() - kLedgerHeader.size());
      const char byte = kBytes[next(kBytes.size())];
      switch (next(3)) {
        case 0: text[at] = byte; break;
        case 1: text.insert(at, 1, byte); break;
        default: text.erase(at, 1); break;
      }
    }
    SCOPED_TRACE(text);
    ExpectSameContents(ReadLedger(text), ReadLedgerByTheRules(text));
  }
}

// A run finds the last block back from the ledger's end however long it is
// (a run from no history writes one of decades of days), and reads no
// further: rows that no run writes in a block before it are no matter for
// its append, rows in it are, and a last block the history has not reached
// is dropped.
// A block of a run from no history over two decades of days.
LedgerBlock Decades() {
  LedgerBlock decades = kSecond;
  decades.days.clear();
  for (CallDay day = 800101; day < 991231; day += 2) {
    if (DayOf(day / 10000, day / 100 % 100, day % 100) == kUndatedDay) continue;
    decades.days.push_back({.day = day,
                            .levels = {{10, 3, 45}, {20, 27, 1210}, {110, 1, -4}},
                            .new_user_aborts = day % 2});
  }
  return decades;
}

TEST(Ledger, TheLastBlockIsFoundFromTheEndHoweverLong) {
  const LedgerBlock decades = Decades();
  const std::string long_block = LedgerBlockText(decades);
  ASSERT_GT(long_block.size(), 4u * 65536);
  const std::string old_damage = "03-28-94,256,5,120,,,,,\r\n";
  struct Case {
    std::string what;
    std::string ledger;
    double history_stamp;
    bool damaged;
    std::string kept;  // what the append keeps before its block
  };
  const std::string header(kLedgerHeader);
  const std::string first = LedgerBlockText(kFirst);
  const size_t half = long_block.find("\r\n", long_block.size() / 2) + 2;
  const std::string mid_damage = long_block.substr(0, half) + old_damage + long_block.substr(half);
  const Case kCases[] = {
      {"the first block", header + long_block, decades.to_stamp, false, header + long_block},
      {"after a block", header + first + long_block, decades.to_stamp, false,
       header + first + long_block},
      {"damage before it", header + old_damage + first + long_block, decades.to_stamp, false,
       header + old_damage + first + long_block},
      {"unreached", header + first + long_block, kFirst.to_stamp, false, header + first},
      {"damage in it", header + first + mid_damage, decades.to_stamp, true, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    test::MemoryEnvironment env;
    env.SetFile("HIST.LDG", c.ledger);
    const LedgerJudgement judged =
        AppendLedgerBlock("HIST.LDG", c.history_stamp, kEmpty, env.Files());
    EXPECT_EQ(judged.damaged, c.damaged);
    if (c.damaged) {
      EXPECT_EQ(env.Contents("HIST.LDG"), c.ledger);
      const std::string before = header + first + long_block.substr(0, half);
      EXPECT_EQ(judged.line, std::count(before.begin(), before.end(), '\n') + 1);
      EXPECT_TRUE(judged.fault.starts_with("a level, calls or minutes")) << judged.fault;
      continue;
    }
    EXPECT_EQ(env.Contents("HIST.LDG"), c.kept + LedgerBlockText(kEmpty));
    EXPECT_EQ(judged.logs_read, c.kept == header + first ? kFirst.logs_read : decades.logs_read);
  }
}

// A long block goes out in pieces; where one of them fails, those before it
// are taken back: the ledger is as it was but for the block the history had
// not reached, and a ledger the append made is gone.
TEST(Ledger, ABlockThatFailsOnTheWayIsTakenBack) {
  const LedgerBlock decades = Decades();
  test::MemoryEnvironment whole;
  AppendLedgerBlock("HIST.LDG", 0, decades, whole.Files());
  EXPECT_EQ(whole.Contents("HIST.LDG"), std::string(kLedgerHeader) + LedgerBlockText(decades));
  const int writes = whole.native.Count("write", "HIST.LDG");
  ASSERT_GE(writes, 3);
  struct Case {
    std::string what;
    std::optional<std::string> before;
    int failing_write;
    std::optional<std::string> after;
  };
  const Case kCases[] = {
      {"a new ledger, its second piece", std::nullopt, 2, std::nullopt},
      {"a new ledger, its last piece", std::nullopt, writes, std::nullopt},
      {"an unreached block dropped", Ledger({kFirst, kSecond}), 3, Ledger({kFirst})},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    test::MemoryEnvironment env;
    if (c.before) env.SetFile("HIST.LDG", *c.before);
    env.native.Inject({.call = "write",
                       .nth = c.failing_write,
                       .name = "HIST.LDG",
                       .error = ErrorCode::kDiskFull,
                       .short_write = 100});
    test::ExpectError(
        61, [&] { AppendLedgerBlock("HIST.LDG", kFirst.to_stamp, decades, env.Files()); });
    EXPECT_EQ(env.Contents("HIST.LDG"), c.after);
  }
}

}  // namespace
}  // namespace tierlog
