/*
 * Tests of writing, reading and judging the history record, on a disk held in memory. The writer
 * is checked against a record built by hand, so an error shared by encoder and decoder would still
 * show. HistoryRun strings ReadHistory, ScanCallerLog and WriteHistory together as a run does, and
 * the accumulation tests chain such runs over one HistoryDisk, whose file is the only state passed
 * between them. The remaining tests call the functions directly with states set by hand, for
 * damage, short and long files, and an empty name.
 */
#include "analysis/history_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "analysis/caller_log_scanner.h"
#include "common/byte_stream.h"
#include "support/memory_environment.h"

namespace tierlog {
namespace {

using test::MemoryEnvironment;

// The same file shows up in the native call log as C:/PCB/TIERLOG.HIS, which is the form the
// checks on those calls must use.
constexpr std::string_view kName = "C:\\PCB\\TIERLOG.HIS";

// The record as laid out byte by byte, built independently of the encoder.
std::string ExpectedRecord() {
  // Starting from zeros means that comparing the whole string also proves that the fields not set
  // below are written as 0.
  std::string r(kHistoryRecordSize, '\0');
  // The stamp is year, month, day, hour and minute run together: "10-15-91 (20:05)" gives
  // 9110152005. It is stored as the eight bytes of a double, lowest byte first.
  const unsigned char stamp[8] = {0x00, 0x00, 0x28, 0x1a, 0x0f, 0xf8, 0x00, 0x42};  // 9110152005
  for (int i = 0; i < 8; ++i) r[static_cast<size_t>(i)] = static_cast<char>(stamp[i]);
  r.replace(8, 16, "10-15-91 (20:05)");
  r.replace(24, 16, "10-14-91 (08:00)");
  r[40] = '\x34';  // NewUserAborts 0x1234
  r[41] = '\x12';
  // LevelCalls[0] = 7, [1] = 0x01020304, [255] = -1
  r[42] = 7;
  r[46] = 4, r[47] = 3, r[48] = 2, r[49] = 1;
  // This replace() takes a C string and would stop at a NUL, so it suits only values without a
  // zero byte; 0x01020304 and the smaller ones are set byte by byte. The minutes start at 42 + 4 *
  // 256 = 1066.
  r.replace(42 + 4 * 255, 4, "\xff\xff\xff\xff");
  // LevelMinutes[10] = 25, [255] = 0x7fffffff
  r[1066 + 40] = 25;
  r.replace(1066 + 4 * 255, 4, "\xff\xff\xff\x7f");
  return r;
}

// A disk with the history's directory.
struct HistoryDisk : MemoryEnvironment {
  // The directory has to exist, but no history file is made, so a test starts with a missing
  // history unless it calls SetFile.
  HistoryDisk() { native.AddDirectory("C:/PCB"); }
  std::optional<std::string> Record() const { return Contents(kName); }
};

TEST(HistoryFile, WritesTheRecordAtItsOffsets) {
  HistoryDisk disk;
  FileSystem* files = disk.Files();
  ScanState scan;
  scan.last_stamp = 9110152005;
  scan.last_text.Assign("10-15-91 (20:05)");
  scan.first_text.Assign("10-15-91 (19:20)");
  HistoryState history;
  // A stamp other than 0 makes WriteHistory keep the history's first text; with 0 it would take
  // the run's "10-15-91 (19:20)". Being below 9110152005, it also lets the run's last stamp and
  // text go into the record.
  history.hist_last_stamp = 9110140900;  // history data was read
  history.hist_first_text.Assign("10-14-91 (08:00)");
  LevelTables tables;
  tables.new_user_aborts = 0x1234;
  tables.level_calls[0] = 7;
  tables.level_calls[1] = 0x01020304;
  // Negative and largest values show that the casts through uint32_t bring the sign and all 32
  // bits back when read.
  tables.level_calls[255] = -1;
  tables.level_minutes[10] = 25;
  tables.level_minutes[255] = 0x7fffffff;
  WriteHistory(kName, files, &scan, &history, tables);
  EXPECT_EQ(disk.Record(), ExpectedRecord());
  // Put in place whole, by one replacement.
  EXPECT_EQ(disk.native.Count("move"), 1);
  EXPECT_EQ(disk.native.Count("create-new", "C:/PCB/TIERLOG.HIS"), 1);
  // The report period starts at the history's first text.
  EXPECT_EQ(scan.first_text.view(), "10-14-91 (08:00)");

  // Reading gives every field back.
  ScanState scan2;
  // ReadHistory replaces this before it looks at the name or the file, so the value given here
  // must not survive.
  scan2.first_stamp = 0;
  HistoryState history2;
  LevelTables tables2;
  // Forgets the calls made by the write, so that the list checked below is the read's alone: one
  // open, one close, and nothing created.
  disk.native.calls.clear();
  ReadHistory(kName, files, &scan2, &history2, &tables2);
  EXPECT_EQ(scan2.first_stamp, kNoCallStamp);
  EXPECT_EQ(history2.hist_last_stamp, 9110152005.0);
  EXPECT_EQ(history2.hist_last_text.view(), "10-15-91 (20:05)");
  EXPECT_EQ(history2.hist_first_text.view(), "10-14-91 (08:00)");
  EXPECT_EQ(tables2.new_user_aborts, 0x1234);
  EXPECT_EQ(tables2.level_calls, tables.level_calls);
  EXPECT_EQ(tables2.level_minutes, tables.level_minutes);
  EXPECT_EQ(disk.native.calls,
            (std::vector<std::string>{"open C:/PCB/TIERLOG.HIS read", "close C:/PCB/TIERLOG.HIS"}));
}

// One whole run over `log` with the history file: read, scan, write.
struct HistoryRun {
  ScanState scan;
  HistoryState history;
  LevelTables tables;

  // The order matters: the read loads the old tables and the stamp up to which calls were counted,
  // the scan adds newer calls to those same tables, and the write stores the sums. Afterwards scan
  // holds what WriteHistory settled on, while history.damage still describes the file as it was
  // before the write.
  HistoryRun(FileSystem* files, std::string_view log) {
    ReadHistory(kName, files, &scan, &history, &tables);
    StringSource source(log);
    ScanCallerLog(&source, "      Minutes Used:", history.hist_last_stamp, &scan, &tables, nullptr);
    WriteHistory(kName, files, &scan, &history, tables);
  }
};

// Gives one call at level 10 with 25 minutes, one at level 20 with 3, and a new user's entry
// without a security line, which counts as a call at level 0 and as one aborted log-in.
constexpr std::string_view kLog =
    "****\r\n"
    "10-15-91 (19:20) Node 1  JOHN SMITH  (2400) (1)  Dayton\r\n"
    "      Caller Security: 10\r\n"
    "      Minutes Used: 25\r\n"
    "****\r\n"
    "10-15-91 (19:50) Node 2  NEW USER  Akron\r\n"
    "****\r\n"
    "10-15-91 (20:05) Node 1  MARY JONES  (9600) (4)  Kent\r\n"
    "      Caller Security: 20\r\n"
    "      Minutes Used: 3\r\n";
// One call later than all of kLog, so a history that ends with kLog takes in just this one: level
// 10 goes from 1 call to 2 and from 25 minutes to 30.
constexpr std::string_view kMore =
    "****\r\n"
    "10-16-91 (07:00) Node 1  JOHN SMITH  (2400) (2)  Dayton\r\n"
    "      Caller Security: 10\r\n"
    "      Minutes Used: 5\r\n";

TEST(HistoryFile, FirstRunCreatesTheRecord) {
  HistoryDisk disk;
  ScanState scan;
  HistoryState history;
  LevelTables tables;
  ReadHistory(kName, disk.Files(), &scan, &history, &tables);
  // Not created by the read: a run that stops before the write leaves none.
  EXPECT_FALSE(disk.Record());
  EXPECT_EQ(history.hist_last_text.view(), "No Data         ");
  EXPECT_EQ(history.hist_first_text.view(), std::string(16, '\0'));
  EXPECT_EQ(history.hist_last_stamp, 0);

  HistoryRun run(disk.Files(), kLog);
  const std::string record = disk.Record().value_or("");
  ASSERT_EQ(record.size(), kHistoryRecordSize);
  EXPECT_EQ(record.substr(8, 16), "10-15-91 (20:05)");
  // With no history read, hist_last_stamp is 0, so WriteHistory takes the first text from the scan
  // and stores it for later runs.
  EXPECT_EQ(record.substr(24, 16), "10-15-91 (19:20)");
  EXPECT_EQ(run.scan.first_text.view(), "10-15-91 (19:20)");
  EXPECT_EQ(run.history.hist_first_text.view(), "10-15-91 (19:20)");
}

TEST(HistoryFile, RunsAccumulateOnlyNewCalls) {
  HistoryDisk disk;
  HistoryRun first(disk.Files(), kLog);
  const std::optional<std::string> first_record = disk.Record();

  HistoryRun second(disk.Files(), kLog);
  // The log ends exactly at the stored stamp, so nothing in it is new and the record is rewritten
  // byte for byte the same.
  EXPECT_EQ(disk.Record(), first_record);
  EXPECT_EQ(second.tables.level_calls, first.tables.level_calls);
  EXPECT_EQ(second.tables.level_minutes, first.tables.level_minutes);
  EXPECT_EQ(second.tables.new_user_aborts, 1);
  EXPECT_EQ(second.scan.first_text.view(), "10-15-91 (19:20)");

  std::string grown = std::string(kLog) + std::string(kMore);
  HistoryRun third(disk.Files(), grown);
  EXPECT_EQ(third.tables.level_calls[10], 2);
  EXPECT_EQ(third.tables.level_calls[20], 1);
  EXPECT_EQ(third.tables.level_calls[0], 1);
  EXPECT_EQ(third.tables.level_minutes[10], 30);
  EXPECT_EQ(third.tables.level_minutes[20], 3);
  EXPECT_EQ(third.scan.first_text.view(), "10-15-91 (19:20)");
  EXPECT_EQ(disk.Record().value_or("").substr(8, 16), "10-16-91 (07:00)");
}

TEST(HistoryFile, StoredStampNeverMovesBack) {
  HistoryDisk disk;
  std::string grown = std::string(kLog) + std::string(kMore);
  HistoryRun full(disk.Files(), grown);
  const std::optional<std::string> record = disk.Record();

  // A run over the log as it was before: nothing in it is new, the history
  // keeps its stamp and text, and the report's period ends where its counts
  // do.
  HistoryRun older(disk.Files(), kLog);
  // The history's 9110160700 is later than the log's 9110152005, so WriteHistory copies its stamp
  // and text into scan before it encodes the record.
  EXPECT_EQ(disk.Record(), record);
  EXPECT_EQ(older.scan.last_stamp, 9110160700.0);
  EXPECT_EQ(older.scan.last_text.view(), "10-16-91 (07:00)");
  EXPECT_EQ(older.scan.first_text.view(), "10-15-91 (19:20)");
  EXPECT_EQ(older.tables.level_calls, full.tables.level_calls);

  // So the next run over the whole log counts nothing twice.
  HistoryRun again(disk.Files(), grown);
  // Had the older run stored 9110152005, the call of 10-16-91 would be new again here, and level
  // 10 would show 3 calls and 35 minutes.
  EXPECT_EQ(disk.Record(), record);
  EXPECT_EQ(again.tables.level_calls, full.tables.level_calls);
  EXPECT_EQ(again.tables.level_minutes, full.tables.level_minutes);
}

TEST(HistoryFile, WriteSaysWhetherTheHistorysStampWasKept) {
  struct Case {
    std::string_view name;
    double hist, run;
    bool kept;
  };
  // Only a strictly later history stamp is kept, so equal stamps give false. The last row has the
  // later stamp, yet gives false because the stamp does not belong to its text.
  const Case kCases[] = {
      {"logs end later", 9110152005, 9110160700, false},
      {"logs end at the stamp: a rerun", 9110152005, 9110152005, false},
      {"logs end before it", 9110160700, 9110152005, true},
      {"no history data", 0, 9110152005, false},
      {"a history stamp unlike its text", 9911160700, 9110152005, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    HistoryDisk disk;
    ScanState scan;
    scan.last_stamp = c.run;
    scan.last_text.Assign("run");
    HistoryState history;
    history.hist_last_stamp = c.hist;
    history.hist_last_text.Assign("history");
    // WriteHistory relies on the damage found by the read and does not work it out again, so the
    // flag is set by hand, for the one row with this stamp.
    history.damage.stamp_unlike_text = c.hist == 9911160700;
    EXPECT_EQ(WriteHistory(kName, disk.Files(), &scan, &history, LevelTables()), c.kept);
    EXPECT_EQ(scan.last_stamp, c.kept ? c.hist : c.run);
    EXPECT_EQ(disk.Record().value_or("").substr(8, 16),
              StampText(c.kept ? "history" : "run").view());
  }
}

TEST(HistoryFile, RecordsThatNoRunWritesAreTold) {
  // A record as a run writes it, and the same with one thing wrong.
  HistoryState sound;
  sound.hist_last_stamp = 9403302158;
  sound.hist_last_text.Assign("03-30-94 (21:58)");
  sound.hist_first_text.Assign("03-01-94 (00:43)");
  LevelTables tables;
  tables.level_calls[10] = 344;
  // Must raise no flag in any row: negative_count looks at the calls and the aborted log-ins, not
  // at the minutes.
  tables.level_minutes[3] = -5;  // minutes come from the logs as they stand
  struct Case {
    std::string_view name;
    int64_t length;
    // A plain function pointer, so the lambdas in the table cannot capture; they reach the state
    // through their arguments.
    void (*change)(HistoryState*, LevelTables*);
    HistoryDamage expected;
  };
  auto none = [](HistoryState*, LevelTables*) {};
  // Flags a row leaves out are expected to be false, so a row also proves that its change raises
  // nothing else. "E9-99-19 (99:99)" has its "-" in third place and passes as dated, but reads as
  // 19E9999999, too large for a double; StampOfText then gives NaN, which equals no stamp. A NaN
  // in hist_last_stamp works alike, and since no comparison with NaN is true, first_after_last
  // stays false.
  const Case kCases[] = {
      {"as a run writes it", 2090, none, {}},
      {"longer: a run keeps what follows the record", 4000, none, {}},
      {"shorter", 1000, none, {.short_length = 1000}},
      {"a negative count of calls",
       2090,
       [](HistoryState*, LevelTables* t) { t->level_calls[255] = -1; },
       {.negative_count = true}},
      {"negative new users' aborted log-ins",
       2090,
       [](HistoryState*, LevelTables* t) { t->new_user_aborts = -3; },
       {.negative_count = true}},
      {"a last text that is no date",
       2090,
       [](HistoryState* h, LevelTables*) { h->hist_last_text.Assign("Lakeside BBS his"); },
       {.last_text_undated = true, .stamp_unlike_text = true}},
      {"a first text that is no date",
       2090,
       [](HistoryState* h, LevelTables*) { h->hist_first_text.Assign("0301940043 hist"); },
       {.first_text_undated = true}},
      {"a stamp unlike its text",
       2090,
       [](HistoryState* h, LevelTables*) { h->hist_last_stamp = 9403151142; },
       {.stamp_unlike_text = true}},
      {"a stamp that is no number",
       2090,
       [](HistoryState* h, LevelTables*) { h->hist_last_stamp = std::nan(""); },
       {.stamp_unlike_text = true}},
      // Its stamp would end a run with Error(6): no run stores it.
      {"a last date whose number is beyond a double",
       2090,
       [](HistoryState* h, LevelTables*) { h->hist_last_text.Assign("E9-99-19 (99:99)"); },
       {.stamp_unlike_text = true}},
      {"the first text after the last",
       2090,
       [](HistoryState* h, LevelTables*) { h->hist_first_text.Assign("03-31-94 (08:15)"); },
       {.first_after_last = true}},
      // Texts that no dated line set, as a run over logs stamped 00-00-00
      // leaves them.
      {"texts never set",
       2090,
       [](HistoryState* h, LevelTables*) {
         // The three go together: NUL texts are accepted as unset and have the stamp 0, so leaving
         // 9403302158 in place would raise stamp_unlike_text.
         h->hist_last_text = StampText();
         h->hist_first_text = StampText();
         h->hist_last_stamp = 0;
       },
       {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Fresh copies for the row, so that one row's change does not reach the next.
    HistoryState history = sound;
    LevelTables changed = tables;
    c.change(&history, &changed);
    const HistoryDamage damage = CheckHistoryRecord(c.length, history, changed);
    EXPECT_EQ(damage.short_length, c.expected.short_length);
    EXPECT_EQ(damage.negative_count, c.expected.negative_count);
    EXPECT_EQ(damage.last_text_undated, c.expected.last_text_undated);
    EXPECT_EQ(damage.first_text_undated, c.expected.first_text_undated);
    EXPECT_EQ(damage.stamp_unlike_text, c.expected.stamp_unlike_text);
    EXPECT_EQ(damage.first_after_last, c.expected.first_after_last);
    EXPECT_EQ(damage.Any(), c.expected.Any());
  }
}

TEST(HistoryFile, ReadTellsWhatOfTheFileNoRunWrites) {
  HistoryDisk disk;
  // No file exists yet, so the damage keeps its defaults; the second run is the one that checks a
  // record written by a run.
  HistoryRun first(disk.Files(), kLog);
  EXPECT_FALSE(first.history.damage.Any());
  HistoryRun second(disk.Files(), kLog);
  EXPECT_FALSE(second.history.damage.Any());

  // Cut short, it is still read as far as it goes.
  disk.SetFile(kName, disk.Record().value_or("").substr(0, 1000));
  // The calls of level 10 lie at 42 + 40 = 82, well within the 1000 bytes, while the minutes, from
  // 1066 on, are cut off and read as 0.
  HistoryRun cut(disk.Files(), "");
  EXPECT_EQ(cut.history.damage.short_length, 1000);
  EXPECT_EQ(cut.history.hist_last_text.view(), "10-15-91 (20:05)");
  EXPECT_EQ(cut.tables.level_calls[10], 1);

  // An empty file is a history not begun.
  disk.SetFile(kName, "");
  // ReadHistory decodes and checks a record only when the length is above 0, so an empty file
  // leaves the same state as a missing one.
  HistoryRun empty(disk.Files(), "");
  EXPECT_FALSE(empty.history.damage.Any());
}

TEST(HistoryFile, ShortFileReadsZerosBeyondItsEnd) {
  HistoryDisk disk;
  std::string bytes(kHistoryRecordSize, '\x01');
  bytes.resize(46);  // ends inside LevelCalls[1]
  disk.SetFile(kName, bytes);
  ScanState scan;
  HistoryState history;
  LevelTables tables;
  // Set beforehand to show that a short file overwrites the tables with zeros past its end, rather
  // than leaving what they held.
  tables.level_minutes[3] = 99;
  ReadHistory(kName, disk.Files(), &scan, &history, &tables);
  EXPECT_EQ(history.hist_last_text.view(), std::string(16, '\x01'));
  EXPECT_EQ(tables.new_user_aborts, 0x0101);
  EXPECT_EQ(tables.level_calls[0], 0x01010101);
  EXPECT_EQ(tables.level_calls[1], 0);
  EXPECT_EQ(tables.level_minutes[3], 0);
}

TEST(HistoryFile, LongerFileKeepsItsTail) {
  HistoryDisk disk;
  disk.SetFile(kName, std::string(kHistoryRecordSize + 100, 'x'));
  ScanState scan;
  HistoryState history;
  LevelTables tables;
  // Nothing was read first: WriteHistory itself fetches the old file's bytes from offset 2090 on
  // before it replaces the file.
  WriteHistory(kName, disk.Files(), &scan, &history, tables);
  const std::string written = disk.Record().value_or("");
  ASSERT_EQ(written.size(), kHistoryRecordSize + 100);
  EXPECT_EQ(written.substr(kHistoryRecordSize), std::string(100, 'x'));
  // The stamp of a scan that saw no call is 0, and a double 0 is eight zero bytes, so the old "x"
  // bytes of the record are gone.
  EXPECT_EQ(written.substr(0, 8), std::string(8, '\0'));
}

TEST(HistoryFile, NoHistoryNameTouchesNothing) {
  HistoryDisk disk;
  ScanState scan;
  scan.first_stamp = 5;
  scan.first_text.Assign("10-15-91 (19:20)");
  HistoryState history;
  // ReadHistory puts back "No Data" and kNoCallStamp before it returns on an empty name, so
  // leftovers like these do not reach the scan.
  history.hist_last_text.Assign("junk");
  LevelTables tables;
  ReadHistory("", disk.Files(), &scan, &history, &tables);
  EXPECT_EQ(scan.first_stamp, kNoCallStamp);
  EXPECT_EQ(history.hist_last_text.view(), "No Data         ");
  EXPECT_EQ(history.hist_last_stamp, 0);
  WriteHistory("", disk.Files(), &scan, &history, tables);
  EXPECT_EQ(scan.first_text.view(), "10-15-91 (19:20)");
  // With an empty name neither function reaches the file system, not even to look whether a file
  // is there.
  EXPECT_EQ(disk.native.calls, std::vector<std::string>{});
  EXPECT_EQ(disk.AllContents().size(), 0u);
}

}  // namespace
}  // namespace tierlog
