// The ledger beside the history: what each run that wrote the history added
// to it, per day. Text with CR LF line ends that a spreadsheet reads as
// comma-separated values, a header line, then one block per run, appended:
// a row per day and level for the calls and minutes the run counted, a row
// per day for the new users' aborted log-ins, and an end row with the
// history's last stamps before and after the run, the run's own time and
// the caller logs the history has read since the ledger began.
// Stamps are CallStamps, YYMMDDHHMM; the run's time has its year in full,
// YYYYMMDDHHMM, as the clock gives it.
//
//   Day,Level,Calls,Minutes,New user aborts,From stamp,To stamp,Run at,Logs read
//   03-29-94,0,2,1,,,,,
//   03-29-94,10,5,120,,,,,
//   03-29-94,,,,1,,,,
//   ,,,,,9403282301,9403292258,199403300415,"CALLER1,CALLER2"
//
// The logs read are one field that holds the names as a record of their
// own: each name a field, quoted where it holds a comma, a quote or an LF
// (a name may end in a comma, as the list CALLER,1,, names CALLER,), the
// record then quoted as the end row's field. So a spreadsheet shows
// CALLER1,CALLER2 in the cell, and any name the list can make reads back.
// Each end row holds the whole list (the last block's and the logs its run
// read), so that a run needs only the last block to know which logs the
// history has read.
//
// A block is the history's when the history's last stamp has reached the
// block's To stamp. The history's stamp never moves back and every run that
// counts a call moves it on, so with the history intact only the last block
// can be unreached: its run appended it and was cut off before the new
// history was in place. A run drops the blocks after the last one the
// history has reached before it appends its own; the runs after count their
// calls again.
// Where the history was put back to an older copy, or begun anew, the blocks
// it no longer holds go the same way, so that the ledger's sums are always
// the history's counts since the ledger began.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/call_day.h"
#include "common/file_system.h"

namespace tierlog {

// The header line, with its CR LF.
inline constexpr std::string_view kLedgerHeader =
    "Day,Level,Calls,Minutes,New user aborts,From stamp,To stamp,Run at,Logs read\r\n";

// The calls and minutes of one level on one day.
struct LevelCount {
  int16_t level = 0;
  int32_t calls = 0;
  int32_t minutes = 0;
  bool operator==(const LevelCount&) const = default;
};

// What one run counted of one day.
struct DayCounts {
  CallDay day = kUndatedDay;
  std::vector<LevelCount> levels;  // ascending, each level once, none all 0
  int32_t new_user_aborts = 0;
  bool operator==(const DayCounts&) const = default;
};

// One run's block.
struct LedgerBlock {
  double from_stamp = 0;        // the history's last stamp before the run; 0 without history data
  double to_stamp = 0;          // the last stamp the run wrote to the history
  double run_stamp = 0;         // when the run was by the clock, YYYYMMDDHHMM
  std::vector<DayCounts> days;  // ascending days
  // The caller logs the history has read since the ledger began, each once
  // (SameLogName), in the order they were first read, as the runs named
  // them after the list was expanded.
  std::vector<std::string> logs_read;
  bool operator==(const LedgerBlock&) const = default;
};

// Whether two names of caller logs are one log to the ledger's list: the
// same once ASCII letters are folded to one case and "/" is taken for "\",
// as the run opens them (a name in another case, or with the other
// separator, reaches the same file on every system the run knows).
bool SameLogName(std::string_view a, std::string_view b);

// Adds to *list each name of `read` that it does not hold yet, in order.
void AddLogsRead(const std::vector<std::string>& read, std::vector<std::string>* list);
// Whether `list` holds `name`.
bool LogsReadHold(const std::vector<std::string>& list, std::string_view name);

// The ledger of the history `history_name`: the name with the extension of
// its last component (after its last ".") replaced by LDG, or LDG added
// where it has none; in lower case where that component has lower-case
// letters and no upper-case ones. SECURITY.HST gives SECURITY.LDG, and
// bbs\hist gives bbs\hist.ldg.
std::string LedgerName(std::string_view history_name);

// The rows of `block`, its end row last, each with its CR LF.
std::string LedgerBlockText(const LedgerBlock& block);
// The same in parts: the rows of one day appended to *text, and the end row
// of a block's stamps (its days left out).
void AppendDayRows(const DayCounts& day, std::string* text);
std::string LedgerEndRow(const LedgerBlock& block);

// What a ledger's bytes hold.
struct LedgerContents {
  std::vector<LedgerBlock> blocks;  // the whole blocks, in file order
  std::vector<size_t> block_ends;   // the offset just past each one's end row
  size_t header_length = 0;         // 0 where not even the header is whole
  // What follows the header and the whole blocks, when it is not empty: a
  // block that a run was cut off while appending, or bytes that no run
  // writes. The 1-based line where they break off, what is wrong there,
  // and the To stamp where their last line is an end row.
  struct Rest {
    int64_t line = 0;
    std::string fault;
    std::optional<double> to_stamp;
  };
  std::optional<Rest> rest;
};

// Reads a ledger's bytes (an empty text is a ledger not begun).
LedgerContents ReadLedger(std::string_view bytes);
// The same, every row read by the rules of every row, without the short way
// that ReadLedger takes for a day's row in the form runs write it: the twin
// that the tests hold ReadLedger to.
LedgerContents ReadLedgerByTheRules(std::string_view bytes);

// What of a ledger is the history's, whose last stamp is `history_stamp`.
struct LedgerJudgement {
  size_t reached = 0;      // the blocks up to the last that the history reached
  size_t kept_length = 0;  // the bytes of the header and those blocks
  // The ledger is damaged: bytes that no run writes, or a block cut short
  // whose end row the history has reached. The line and what is wrong.
  bool damaged = false;
  int64_t line = 0;
  std::string fault;
  // The logs read of the last block kept: nullopt where none is kept (a
  // ledger begun anew, or all of its blocks after the history) or the
  // ledger is damaged, where the ledger does not know them.
  std::optional<std::vector<std::string>> logs_read;
};
LedgerJudgement JudgeLedger(const LedgerContents& contents, double history_stamp);

// Every byte of the ledger `name` as it stands (no Ctrl-Z ends it); nullopt
// where there is none. Raises on file failures.
std::optional<std::string> ReadLedgerFile(std::string_view name, FileSystem* files);

// The judgement that AppendLedgerBlock makes of the ledger `name` before it
// appends (nothing to judge where there is none), the ledger only read: what
// a dry run tells of it.
LedgerJudgement JudgeLedgerFile(std::string_view name, double history_stamp, FileSystem* files);

// Appends `block` to the ledger `name`, made when it is missing, for a run
// whose history's last stamp was `history_stamp` when it began: first drops
// what the history has not reached (JudgeLedger), then writes the header
// where the ledger holds not even that, and the block, its logs read added
// to those of the last block kept (AddLogsRead); returns once the
// block is on the disk, so that the history may then take its new stamp. A
// damaged ledger is left as it is and gets no block: the judgement returned
// says so. A ledger whose header is whole, whose last line is an end row the
// history has reached and whose last block holds rows that runs write, as
// every run after a good one finds it, is taken as the history's without
// being read whole: it is read back from its end to the end row before its
// last block, however long that block is (the rows of the blocks before are
// checked where a period is read). Raises on file failures; a failed append leaves the
// ledger as it was (a new ledger is not left behind empty).
LedgerJudgement AppendLedgerBlock(std::string_view name, double history_stamp,
                                  const LedgerBlock& block, FileSystem* files);
// The same for a block that a run writes from its days as it makes the
// rows, without holding them as a LedgerBlock or its text whole: the rows
// go out a piece at a time, the end row and the sync last.
class LedgerAppend {
 public:
  // Opens the ledger `name`, made when it is missing, and judges it, as
  // AppendLedgerBlock does; what the history has not reached is dropped
  // before the first rows go out. Raises on file failures.
  LedgerAppend(std::string_view name, double history_stamp, FileSystem* files);
  // A block whose rows did not all go out (a failure on the way) is taken
  // back: the ledger is left as it was, but for what the history had not
  // reached, and a ledger that the open made goes again.
  ~LedgerAppend();
  LedgerAppend(const LedgerAppend&) = delete;
  LedgerAppend& operator=(const LedgerAppend&) = delete;

  // The judgement; a damaged ledger gets no block, and the calls below do
  // nothing.
  const LedgerJudgement& judgement() const { return judged_; }
  // The rows of a day (AppendDayRows'), after the days before.
  void AddDay(const DayCounts& day);
  // The end row of `end`, whose days are left out, its logs read added to
  // those of the last block kept; returns once the block is on the disk.
  // Raises on file failures, the ledger then as it was.
  void End(LedgerBlock end);

 private:
  // Writes out what the rows made so far hold.
  void WriteOut();

  std::unique_ptr<AppendFile> file_;
  LedgerJudgement judged_;
  std::string text_;      // the rows not written yet
  bool started_ = false;  // whether rows have begun to go out
  bool written_ = false;  // whether the whole block has
};

}  // namespace tierlog
