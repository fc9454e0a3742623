// Whole runs in this process on the system file system over recorded native
// calls: the order of the calls that make the history and the report last,
// and every state a power cut during or after the run could leave. In each:
// the history and the report are each as they were or as the run leaves
// them, a new report never stands beside the old history, every line the
// error log held stays whole (the lines after its Ctrl-Z mark too), the next
// run begins its line on a line of its own, and once the run has ended
// nothing it wrote can be lost.
#include "support/power_cut.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "analysis/history_file.h"
#include "analysis/ledger.h"
#include "platform/system_file_system.h"
#include "run/driver.h"
#include "run/error_log.h"
#include "run/run_end.h"
#include "support/caller_log.h"
#include "support/memory_environment.h"
#include "support/recording_native_files.h"

namespace tierlog::test {
namespace {

// Where a layout keeps its history and its report.
struct Layout {
  std::string what;
  std::string history;  // paths of the disk
  std::string report;
  bool earlier_run;     // a run has left a history and a report
  std::string old_log;  // TIERLOG.ERR before the run; empty: none
};

// The configuration: the second log is missing (a not-found line), and an
// entry after the last subcategory adds a configuration line.
std::string Config(const Layout& layout) {
  auto dos = [](std::string path) {
    for (char& c : path) {
      if (c == '/') c = '\\';
    }
    return path;
  };
  return "CALLER,1,2\r\n" + dos(layout.report) + "\r\n&" + dos(layout.history) +
         "\r\n10 Users\r\n*Members\r\n20 After the last\r\n";
}

const std::string kFirstCalls = Call("10-15-91 (19:20)", 10, 25);
// The calls of 45 more days, so that the ledger's block of the run after
// the first crosses a sector.
const std::string kGrownCalls = [] {
  std::string calls = kFirstCalls;
  for (int day = 0; day < 45; ++day) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d-%02d-91 (08:05)", 10 + (15 + day) / 31,
                  (15 + day) % 31 + 1);
    calls += Call(stamp, 10, 5);
  }
  return calls;
}();

// The environment of `layout` just before the run to be recorded: every
// file on the disk lasting.
void Prepare(const Layout& layout, MemoryEnvironment* env) {
  env->native.AddDirectory("OUT");
  env->native.AddDirectory("HIST");
  env->native.AddFile("TIERLOG.CFG", Config(layout));
  env->native.AddFile("CALLER1", kFirstCalls);
  if (layout.earlier_run) {
    ASSERT_EQ(RunTierlog("", env), kExitNeedsAction);
    env->native.disk.directories[""].erase("TIERLOG.ERR");
    env->native.AddFile("CALLER1", kGrownCalls);
  }
  if (!layout.old_log.empty()) env->native.AddFile("TIERLOG.ERR", layout.old_log);
  env->native.MarkLasting();
}

// Prepares `layout` and runs the program there, its calls recorded; nullptr
// (and a test failure) when the run does not write its report (without the
// missing log, which it names).
std::unique_ptr<MemoryEnvironment> RecordedRun(const Layout& layout) {
  auto env = std::make_unique<MemoryEnvironment>();
  Prepare(layout, env.get());
  if (::testing::Test::HasFatalFailure()) return nullptr;
  const int status = RunTierlog("", env.get());
  EXPECT_EQ(status, kExitNeedsAction) << env->err;
  return status == kExitNeedsAction ? std::move(env) : nullptr;
}

// Whole lines of an earlier error log, `size` bytes of them.
std::string EarlierLines(size_t size) {
  const std::string line = "01-01-2026 00:00:00 an earlier line\r\n";
  std::string lines;
  while (size - lines.size() >= 2 * line.size()) lines += line;
  // The last line makes up the rest.
  return lines + "01-02-2026 00:00:00 " + std::string(size - lines.size() - 22, '+') + "\r\n";
}

const Layout kLayouts[] = {
    {"first run", "HIST.DAT", "REPORT.TXT", false, ""},
    {"nightly run", "HIST.DAT", "REPORT.TXT", true, "01-01-2026 00:00:00 an earlier line\r\n"},
    {"error log ending in Ctrl-Z", "HIST.DAT", "REPORT.TXT", true,
     "01-01-2026 00:00:00 an earlier line\r\n01-02-2026 00:00:00 another\r\n\x1a"},
    // The error log is made in a directory that holds neither.
    {"report and history in directories of their own", "HIST/HIST.DAT", "OUT/REPORT.TXT", true, ""},
    // The run's first line is written across the end of the first sector.
    {"error log whose new lines cross a sector", "HIST.DAT", "REPORT.TXT", true, EarlierLines(490)},
    // A DOS editor's mark, then a line a batch file appended after it.
    {"error log with a line after its Ctrl-Z", "HIST.DAT", "REPORT.TXT", true,
     EarlierLines(100) + "\x1a" + "SHELL LINE\r\n"},
    // The same, the line moved back across the end of the first sector.
    {"error log with a line after its Ctrl-Z across a sector", "HIST.DAT", "REPORT.TXT", true,
     EarlierLines(510) + "\x1a\x1a" + "SHELL LINE\r\n"},
};

// The part of an error log that holds its whole lines: up to an end-of-file
// mark, where it has one.
std::string Lines(const std::string& log) { return log.substr(0, log.find('\x1a')); }

// The text an error log holds after its end-of-file mark (Ctrl-Z bytes left
// out), which a run keeps; empty where only padding follows the mark.
std::string KeptText(const std::string& log) {
  const size_t mark = log.find('\x1a');
  if (mark == std::string::npos) return "";
  std::string kept;
  for (char c : log.substr(mark)) {
    if (c != '\x1a') kept += c;
  }
  return kept.find_first_not_of('\0') == std::string::npos ? "" : kept;
}

// The lines of `text` that end in CR LF, with the Ctrl-Z bytes left out.
std::vector<std::string> WholeLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\x1a') continue;
    line += c;
    if (line.ends_with("\r\n")) lines.push_back(std::exchange(line, ""));
  }
  return lines;
}

// Whether every line of `lines` is in `within` too, in the same order.
bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& within) {
  size_t at = 0;
  for (const std::string& line : within) {
    if (at < lines.size() && line == lines[at]) ++at;
  }
  return at == lines.size();
}

// What `change` did, for a failure message.
std::string Described(const DiskChange& change) {
  const std::string in = " in " + (change.directory.empty() ? "." : change.directory);
  switch (change.kind) {
    case DiskChange::kWrite:
      return "a write of " + std::to_string(change.bytes.size()) + " bytes at " +
             std::to_string(change.offset) + " into file " + std::to_string(change.file);
    case DiskChange::kTruncate:
      return "file " + std::to_string(change.file) + " cut to " + std::to_string(change.offset);
    case DiskChange::kSyncFile: return "a sync of file " + std::to_string(change.file);
    case DiskChange::kLink:
      return change.name + " made as file " + std::to_string(change.file) + in;
    case DiskChange::kUnlink: return change.name + " removed" + in;
    case DiskChange::kRename: return change.name + " moved over " + change.to + in;
    case DiskChange::kSyncDirectory: return "a sync of the directory" + in;
  }
  return "";
}

// What a file holds, for a failure message.
std::string Shown(const std::optional<std::string>& bytes) {
  return bytes ? std::to_string(bytes->size()) + " bytes" : "none";
}

// From every state of the error log in `logs`, a run that logs one line
// begins it on a line of its own.
void ExpectNextLineOnALineOfItsOwn(const std::set<std::string>& logs) {
  const std::string body = " 53  File not found: NEXT.CFG";
  for (const std::string& log : logs) {
    MemoryEnvironment next;
    if (!log.empty()) next.native.AddFile("TIERLOG.ERR", log);
    RunTierlog("NEXT.CFG", &next);
    const std::string line = ErrorLogLine(next.now, body);
    const std::string after = next.native.disk.Contents("TIERLOG.ERR").value_or("");
    const bool own_line = after.ends_with(line) && (after.size() == line.size() ||
                                                    after[after.size() - line.size() - 1] == '\n');
    if (!own_line) {
      ADD_FAILURE() << "after a cut that left " << log.size()
                    << " bytes in the error log, the next line is not on a line of its own";
      return;
    }
  }
}

TEST(PowerCut, EveryStateKeepsEachFileOldOrNewAndAFinishedRunLosesNothing) {
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.what);
    std::unique_ptr<MemoryEnvironment> env = RecordedRun(layout);
    if (env == nullptr) continue;
    const Disk& before = env->native.lasting();
    const std::vector<DiskChange>& changes = env->native.changes;
    const Disk& after = env->native.disk;
    const std::vector<std::string> watched = {layout.history, layout.report, "TIERLOG.ERR"};
    const auto old_history = before.Contents(layout.history);
    const auto new_history = after.Contents(layout.history);
    const auto old_report = before.Contents(layout.report);
    const auto new_report = after.Contents(layout.report);
    const std::string old_lines = Lines(before.Contents("TIERLOG.ERR").value_or(""));
    const std::vector<std::string> kept_lines =
        WholeLines(KeptText(before.Contents("TIERLOG.ERR").value_or("")));
    std::set<std::string> logs;  // every state of the error log
    ASSERT_TRUE(new_history && new_report && new_history != old_history &&
                new_report != old_report);
    ASSERT_GT(after.Contents("TIERLOG.ERR").value_or("").size(), old_lines.size());

    size_t states = 0;
    std::string fault;  // the first fault found, with its state
    ForEachPowerCutState(before, changes, watched, [&](const Disk& state, size_t done) {
      ++states;
      if (!fault.empty()) return;
      const auto history = state.Contents(layout.history);
      const auto report = state.Contents(layout.report);
      const std::string log = state.Contents("TIERLOG.ERR").value_or("");
      logs.insert(log);
      const bool ended = done == changes.size();
      std::string found;
      if (history != old_history && history != new_history) {
        found = "the history is neither old nor new (" + Shown(history) + ")";
      } else if (report != old_report && report != new_report) {
        found = "the report is neither old nor new (" + Shown(report) + ")";
      } else if (report == new_report && history != new_history) {
        found = "the new report stands beside the old history";
      } else if (!log.starts_with(old_lines)) {
        found = "a line the error log held is gone or torn";
      } else if (!InOrder(kept_lines, WholeLines(log.substr(old_lines.size())))) {
        // A cut while the text is moved across a sector may leave it twice.
        found = "a line after the error log's Ctrl-Z is gone or torn";
      } else if (ended && history != new_history) {
        found = "the run ended and its history is lost";
      } else if (ended && report != new_report) {
        found = "the run ended and its report is lost";
      } else if (ended && log != after.Contents("TIERLOG.ERR")) {
        found = "the run ended and its error-log lines are lost or torn";
      }
      if (!found.empty()) {
        fault = found + ", after " + std::to_string(done) + " of " +
                std::to_string(changes.size()) + " changes to the disk" +
                (done == 0 ? "" : " (the last: " + Described(changes[done - 1]) + ")");
      }
    });
    EXPECT_EQ(fault, "");
    EXPECT_GT(states, changes.size());
    ExpectNextLineOnALineOfItsOwn(logs);
  }
}

// The index in `calls` of the first call that begins with `start`, at or
// after `from`; calls.size() when there is none.
size_t Find(const std::vector<std::string>& calls, std::string_view start, size_t from = 0) {
  while (from < calls.size() && !calls[from].starts_with(start)) ++from;
  return from;
}

TEST(PowerCut, HistoryLastsBeforeTheReportIsBegunAndTheLockIsHeldThroughout) {
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.what);
    std::unique_ptr<MemoryEnvironment> env = RecordedRun(layout);
    if (env == nullptr) continue;
    const std::vector<std::string>& calls = env->native.calls;
    // The directory of each, as the calls name a file in it and itself.
    auto in = [](const std::string& path) { return path.substr(0, path.find_last_of('/') + 1); };
    auto named = [](const std::string& within) {
      return within.empty() ? std::string(".") : within.substr(0, within.size() - 1);
    };
    const std::string history_in = in(layout.history);
    const std::string report_in = in(layout.report);
    const size_t lock = Find(calls, "lock ");
    const size_t history_read = Find(calls, "open " + layout.history + " read");
    const size_t history_move =
        Find(calls, "move " + history_in + "TIERLOG-XXXXXX.TMP " + layout.history);
    const size_t history_lasts = Find(calls, "sync-directory " + named(history_in), history_move);
    const size_t report_begun = Find(calls, "create-new ", history_move);
    const size_t report_move =
        Find(calls, "move " + report_in + "TIERLOG-XXXXXX.TMP " + layout.report);
    // The lock goes with the last open of the lock file (a second name in
    // the same directory opened it once more, and dropped it at once).
    size_t unlock = calls.size();
    for (size_t i = 0; i < calls.size(); ++i) {
      if (calls[i] == "drop " + report_in + std::string(kLockFileName)) unlock = i;
    }
    ASSERT_LT(unlock, calls.size());
    EXPECT_LT(lock, history_read);
    EXPECT_LT(history_lasts, report_begun);
    EXPECT_LT(report_move, unlock);
    // The error log's lines last before the run ends, by one sync.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "sync-file TIERLOG.ERR"), 1);
    EXPECT_LT(report_move, Find(calls, "sync-file TIERLOG.ERR"));
  }
}

// What a history's record holds (nothing for a history not there or empty),
// and the sums of the ledger's blocks that the history has reached.
struct Counts {
  double stamp = 0;
  std::array<int64_t, kLevelCount> calls{};
  std::array<int64_t, kLevelCount> minutes{};
  int64_t aborts = 0;
  bool operator==(const Counts& other) const {
    return calls == other.calls && minutes == other.minutes && aborts == other.aborts;
  }
  // For a failure message: the sums over the levels.
  friend void PrintTo(const Counts& counts, std::ostream* out) {
    int64_t calls = 0, minutes = 0;
    for (size_t level = 0; level < kLevelCount; ++level) {
      calls += counts.calls[level];
      minutes += counts.minutes[level];
    }
    *out << calls << " calls, " << minutes << " minutes, " << counts.aborts << " aborts";
  }
};

Counts HistoryCounts(const std::optional<std::string>& history) {
  Counts counts;
  if (!history || history->size() < kHistoryRecordSize) return counts;
  auto number = [&](size_t offset, size_t size) {
    uint64_t value = 0;
    for (size_t i = size; i-- > 0;)
      value = value << 8 | static_cast<unsigned char>((*history)[offset + i]);
    return value;
  };
  counts.stamp = std::bit_cast<double>(number(0, 8));
  counts.aborts = static_cast<int16_t>(number(40, 2));
  for (size_t level = 0; level < kLevelCount; ++level) {
    counts.calls[level] = static_cast<int32_t>(number(42 + 4 * level, 4));
    counts.minutes[level] = static_cast<int32_t>(number(1066 + 4 * level, 4));
  }
  return counts;
}

Counts LedgerSums(const std::optional<std::string>& ledger, double history_stamp) {
  Counts sums;
  const LedgerContents contents = ReadLedger(ledger.value_or(""));
  const LedgerJudgement judged = JudgeLedger(contents, history_stamp);
  for (size_t b = 0; b < judged.reached; ++b) {
    for (const DayCounts& day : contents.blocks[b].days) {
      for (const LevelCount& count : day.levels) {
        sums.calls[static_cast<size_t>(count.level)] += count.calls;
        sums.minutes[static_cast<size_t>(count.level)] += count.minutes;
      }
      sums.aborts += day.new_user_aborts;
    }
  }
  return sums;
}

// The sums of what the next run, from a state a power cut left, leaves in
// the ledger, and its history's counts; the next run finds one more call.
std::pair<Counts, Counts> AfterTheNextRun(const Layout& layout, const std::string& ledger,
                                          const std::optional<std::string>& history,
                                          const std::optional<std::string>& ledger_bytes,
                                          std::string* err) {
  MemoryEnvironment next;
  next.native.AddDirectory("OUT");
  next.native.AddDirectory("HIST");
  next.native.AddFile("TIERLOG.CFG", Config(layout));
  next.native.AddFile("CALLER1", kGrownCalls + Call("10-17-91 (10:40)", 20, 7));
  if (history) next.native.AddFile(layout.history, *history);
  if (ledger_bytes) next.native.AddFile(ledger, *ledger_bytes);
  RunTierlog("", &next);
  *err = next.err;
  const Counts counts = HistoryCounts(next.native.disk.Contents(layout.history));
  return {LedgerSums(next.native.disk.Contents(ledger), counts.stamp), counts};
}

// In every state a power cut could leave, the ledger's sums (of the blocks
// the history of that state has reached) are the history's counts: the
// ledger began with the history. The next run from each state drops what
// the history has not reached, and its ledger's sums are its history's
// counts again, with no word of damage. Without the sync of the ledger
// before the history moves on, some state has a history that counts a run
// whose block is lost.
TEST(PowerCut, InEveryStateTheLedgersSumsAreTheHistorysCounts) {
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.what);
    std::unique_ptr<MemoryEnvironment> env = RecordedRun(layout);
    if (env == nullptr) continue;
    const std::string ledger = layout.history.substr(0, layout.history.rfind('.')) + ".LDG";
    const Disk& before = env->native.lasting();
    const std::vector<DiskChange>& changes = env->native.changes;
    ASSERT_TRUE(env->native.disk.Contents(ledger).has_value());
    ASSERT_NE(HistoryCounts(env->native.disk.Contents(layout.history)), Counts());

    // The states of the run's changes, and of the same without the
    // ledger's syncs.
    const std::string in =
        ledger.find('/') == std::string::npos ? "" : ledger.substr(0, ledger.find('/'));
    const int file = env->native.disk.directories.at(in).at(ledger.substr(ledger.rfind('/') + 1));
    std::vector<DiskChange> unsynced;
    for (const DiskChange& change : changes) {
      if (!(change.kind == DiskChange::kSyncFile && change.file == file))
        unsynced.push_back(change);
    }
    ASSERT_LT(unsynced.size(), changes.size());
    for (const bool synced : {true, false}) {
      SCOPED_TRACE(synced ? "as the run makes them" : "the ledger's syncs left out");
      size_t faults = 0;
      std::string first;
      // The states of the two files, each once, for the next run.
      std::set<std::pair<std::optional<std::string>, std::optional<std::string>>> states;
      ForEachPowerCutState(before, synced ? changes : unsynced, {layout.history, ledger},
                           [&](const Disk& state, size_t done) {
                             const auto history_bytes = state.Contents(layout.history);
                             const auto ledger_bytes = state.Contents(ledger);
                             if (synced) states.emplace(history_bytes, ledger_bytes);
                             const Counts history = HistoryCounts(history_bytes);
                             if (LedgerSums(ledger_bytes, history.stamp) == history) return;
                             if (faults++ == 0)
                               first = "after " + std::to_string(done) + " changes";
                           });
      if (synced) {
        EXPECT_EQ(faults, 0u) << "the ledger's sums are not the history's counts " << first;
        for (const auto& [history_bytes, ledger_bytes] : states) {
          std::string err;
          const auto [sums, counts] =
              AfterTheNextRun(layout, ledger, history_bytes, ledger_bytes, &err);
          EXPECT_EQ(sums, counts) << "after the next run from a ledger of " << Shown(ledger_bytes)
                                  << " and a history of " << Shown(history_bytes);
          EXPECT_EQ(err.find("damaged"), std::string::npos) << err;
        }
        EXPECT_GT(states.size(), 2u);
      } else {
        EXPECT_GT(faults, 0u) << "without its syncs the ledger still holds every run";
      }
    }
  }
}

}  // namespace
}  // namespace tierlog::test
