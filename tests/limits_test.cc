// End-to-end runs at the limits: very long lines, logs of NULs or without a
// CR, a configuration of many items, counts at the edge of their range from
// the history file, and memory that stays bounded by the longest line.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/caller_log.h"
#include "support/run_binary.h"

namespace tierlog::test {
namespace {

using Bodies = std::vector<std::string>;

constexpr std::string_view kConfig =
    "CALLER1\r\nREPORT.TXT\r\n&HIST.DAT\r\n10 Users\r\n20 Others\r\n*Members\r\n";

// Fields of the history record.
int32_t Int32At(const std::string& record, size_t offset) {
  uint32_t value = 0;
  for (size_t i = 4; i-- > 0;) value = value << 8 | static_cast<unsigned char>(record[offset + i]);
  return static_cast<int32_t>(value);
}
int32_t LevelCalls(const std::string& record, int level) {
  return Int32At(record, 42 + 4 * static_cast<size_t>(level));
}
int32_t LevelMinutes(const std::string& record, int level) {
  return Int32At(record, 1066 + 4 * static_cast<size_t>(level));
}

void PutInt(std::string* record, size_t offset, uint32_t value, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    (*record)[offset + i] = static_cast<char>(value & 0xff);
    value >>= 8;
  }
}

// A history record whose last stamp is 9110010000 (10-01-91 (00:00)).
std::string HistoryRecord() {
  std::string record(2090, '\0');
  double stamp = 9110010000.0;
  std::memcpy(record.data(), &stamp, sizeof stamp);  // little-endian host
  std::memcpy(record.data() + 8, "10-01-91 (00:00)", 16);
  std::memcpy(record.data() + 24, "09-01-91 (00:00)", 16);
  return record;
}

TEST(Limits, TenMegabyteLinesAreReadWhole) {
  ScopedTempDir dir;
  dir.Write("TIERLOG.CFG", kConfig);
  const std::string big(10 << 20, 'x');
  std::string log = Call("10-15-91 (19:20)", 10, 25);
  log += big + "\r\n";                                 // a long line of no kind
  log += "10-15-91 (19:30) " + big + " NEW USER\r\n";  // a long dated line
  log += "      Caller Security: 20" + big + "\r\n";   // a long security line
  log += "      Minutes Used: 7" + std::string(10 << 20, ' ') + "\r\n";
  log += Call("10-15-91 (20:05)", 10, 3);
  dir.Write("CALLER1", log);

  RunResult run = RunTierlogIn(dir.path(), {});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_FALSE(dir.Exists("TIERLOG.ERR")) << dir.Read("TIERLOG.ERR");
  std::string record = dir.Read("HIST.DAT");
  ASSERT_EQ(record.size(), 2090u);
  EXPECT_EQ(LevelCalls(record, 10), 2);
  EXPECT_EQ(LevelCalls(record, 20), 1);
  EXPECT_EQ(LevelMinutes(record, 20), 7);
  EXPECT_EQ(LevelMinutes(record, 10), 28);
  EXPECT_EQ(record.substr(8, 16), "10-15-91 (20:05)");
}

TEST(Limits, LogOfOnlyNulBytesHoldsNoDatedLine) {
  ScopedTempDir dir;
  dir.Write("TIERLOG.CFG", kConfig);
  dir.Write("CALLER1", std::string(4 << 20, '\0'));
  RunResult run = RunTierlogIn(dir.path(), {});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(ErrorLogBodies(dir), (Bodies{"Aborting - Caller file(s) not found"}));
  EXPECT_FALSE(dir.Exists("HIST.DAT"));  // never written, so never made
  EXPECT_FALSE(dir.Exists("REPORT.TXT"));
}

TEST(Limits, LogWithoutCarriageReturnIsOneLine) {
  ScopedTempDir dir;
  dir.Write("TIERLOG.CFG", kConfig);
  // Line feeds alone do not end lines: the whole log is one dated line.
  std::string log;
  for (int i = 0; i < 10000; ++i) {
    log += "10-15-91 (19:20) Node 1\n      Caller Security: 10\n      Minutes Used: 5\n";
  }
  dir.Write("CALLER1", log);
  RunResult run = RunTierlogIn(dir.path(), {});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_FALSE(dir.Exists("TIERLOG.ERR")) << dir.Read("TIERLOG.ERR");
  // No minutes at all: the history is written, no report.
  std::string record = dir.Read("HIST.DAT");
  ASSERT_EQ(record.size(), 2090u);
  for (int level = 0; level < 256; ++level) EXPECT_EQ(LevelCalls(record, level), 0) << level;
  EXPECT_EQ(record.substr(8, 16), "10-15-91 (19:20)");
  EXPECT_FALSE(dir.Exists("REPORT.TXT"));
}

TEST(Limits, ConfigurationOfTenThousandItems) {
  ScopedTempDir dir;
  std::string config = "CALLER1\r\nREPORT.TXT\r\n";
  for (int i = 0; i < 10000; ++i) {
    int level = 1 + i % 300;  // past 255, and each level many times
    config += std::to_string(level) + (level < 10 ? "  " : level < 100 ? " " : "") + "Level\r\n";
    if (i % 1000 == 999) config += "*Group " + std::to_string(i / 1000) + "\r\n";
  }
  dir.Write("TIERLOG.CFG", config);
  dir.Write("CALLER1", Call("10-15-91 (19:20)", 10, 25));
  RunResult run = RunTierlogIn(dir.path(), {});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(ErrorLogBodies(dir), (Bodies{"Configuration Error in: TIERLOG.CFG"}));
  EXPECT_TRUE(dir.Exists("REPORT.TXT"));
}

TEST(Limits, CountsAtTheirRangeFromTheHistoryRaiseOverflow) {
  struct Case {
    std::string name;
    size_t offset;
    uint32_t value;
    size_t size;
    std::string log;
    int line;  // the log's line whose count overflows
  };
  const std::string new_user_abort = std::string(kCallSeparator) + "10-15-91 (19:20) NEW USER\r\n" +
                                     std::string(kCallSeparator) + "10-15-91 (19:30) Node 1\r\n";
  const Case cases[] = {
      {"calls at level 10", 42 + 4 * 10, 0x7fffffff, 4, Call("10-15-91 (19:20)", 10, 1), 3},
      {"aborted log-ins", 42, 0x7fffffff, 4, new_user_abort, 3},
      {"minutes at level 10", 1066 + 4 * 10, 0x7fffffff - 2, 4, Call("10-15-91 (19:20)", 10, 5), 4},
      {"new-user aborts", 40, 32767, 2, new_user_abort, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    dir.Write("TIERLOG.CFG", kConfig);
    std::string record = HistoryRecord();
    PutInt(&record, c.offset, c.value, c.size);
    dir.Write("HIST.DAT", record);
    dir.Write("CALLER1", c.log);
    RunResult run = RunTierlogIn(dir.path(), {});
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.err, "tierlog: error 6 (overflow) reading caller log \"CALLER1\", line " +
                           std::to_string(c.line) + "; nothing written; see TIERLOG.ERR\n");
    EXPECT_EQ(ErrorLogBodies(dir), (Bodies{" 6  Terminal Error "}));
    EXPECT_EQ(dir.Read("HIST.DAT"), record);  // ended before the history write
    EXPECT_FALSE(dir.Exists("REPORT.TXT"));
  }
}

TEST(Limits, TotalsBeyondTheirRangeRaiseOverflow) {
  ScopedTempDir dir;
  dir.Write("TIERLOG.CFG", kConfig);  // levels 10 and 20 share a subcategory
  std::string record = HistoryRecord();
  PutInt(&record, 42 + 4 * 10, 0x7fffffff, 4);
  dir.Write("HIST.DAT", record);
  dir.Write("CALLER1", Call("10-15-91 (19:20)", 20, 1));
  RunResult run = RunTierlogIn(dir.path(), {});
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.err,
            "tierlog: error 6 (overflow) adding up the totals; history updated, no report written; "
            "see TIERLOG.ERR\n");
  EXPECT_EQ(ErrorLogBodies(dir), (Bodies{" 6  Terminal Error "}));
  EXPECT_FALSE(dir.Exists("REPORT.TXT"));
}

// Peak resident memory of one run in `directory`, in kilobytes.
long PeakRssOfRun(const std::string& directory) {
  CommandOptions quiet;
  quiet.capture = false;
  RunResult run = RunCommandIn(directory, {TIERLOG_BINARY}, quiet);
  EXPECT_EQ(run.exit_status, 0);
  return run.peak_rss_kb;
}

TEST(Limits, MemoryIsBoundedByTheLongestLine) {
  ScopedTempDir dir;
  dir.Write("TIERLOG.CFG", kConfig);
  const std::string filler(1 << 20, 'x');
  std::string log;
  for (int i = 0; i < 160; ++i) {
    log += Call("10-15-91 (19:20)", 10, 1);
    log += filler + "\r\n";
  }
  dir.Write("CALLER1", log);
  log.clear();
  log.shrink_to_fit();
  long peak_kb = PeakRssOfRun(dir.path());
  EXPECT_FALSE(dir.Exists("TIERLOG.ERR")) << dir.Read("TIERLOG.ERR");
  EXPECT_EQ(LevelCalls(dir.Read("HIST.DAT"), 10), 160);
  // A 161 MB log; the run may hold a few copies of the longest line.
  EXPECT_LT(peak_kb, 96 * 1024) << "peak RSS " << peak_kb << " kB";
}

}  // namespace
}  // namespace tierlog::test
