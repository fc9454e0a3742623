// A caller log cut into chunks at line starts, each chunk scanned apart from
// the others from its first dated line on, and the chunks' results merged in
// their order into the state that the scanner would leave after the same
// lines. The threads that scan the chunks side by side are in
// parallel_scan.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <string>
#include <string_view>

#include "analysis/caller_log_scanner.h"
#include "analysis/scan_state.h"
#include "analysis/scan_steps.h"
#include "common/byte_kernels.h"
#include "common/byte_stream.h"
#include "common/file_system.h"
#include "common/fixed_text.h"
#include "common/table_sizes.h"

namespace tierlog {

// How a scan in chunks ended. Every outcome but kScanned declines: the scan
// in chunks changed nothing of the run's state, and the log is to be
// scanned whole, which gives the exact outcome (an error with its line).
enum class ChunkedScan : uint8_t {
  kScanned,      // the log was scanned in chunks
  kNotTried,     // one thread, a log too short, or an empty minutes marker
  kNoCut,        // no line start near a cut
  kLongPrefix,   // more lines before a chunk's first dated line than are kept
  kLongLine,     // a line longer than a chunk's read buffer may grow (256 KiB)
  kMinutesForm,  // a minutes field not in the common whole form
  kLineFailed,   // a line's steps raised (error 5 or 6)
  kOutOfRange,   // a count would leave its range
  kReadFailed,   // a read failed, or the log came up shorter than its length
  kNoThreads,    // no thread could be started
};

// The offset in `bytes` just after their first "X CR LF" whose X is not a
// CR, an LF or a NUL: whatever bytes came before, a line starts there (the
// CR ends X's line, as it does not follow an LF, and takes the LF with it).
// npos when there is none.
size_t FirstLineStart(std::string_view bytes);
// The same after the last such "X CR LF".
size_t LastLineStart(std::string_view bytes);

// How a log of `length` bytes is cut: chunk k begins at the first line start
// (FirstLineStart) among the `window` bytes from k * `size` (the first chunk
// at 0) and ends where the next begins; the last chunk ends at the last line
// start among the `window` bytes before `length`. The lines after it are left
// to the scanner of a whole log, so that bytes written meanwhile are read as
// it reads them.
struct ChunkPlan {
  int64_t length = 0;
  int64_t size = 0;    // at least 2 * window
  int64_t window = 0;  // at least 1
  int count = 0;       // length / size, at least 2

  // Plans the chunks of a log of `length` bytes, `size` bytes each, a cut
  // moving by at most `window` bytes (at most size / 2). A plan without
  // chunks (count 0) when the log holds fewer than two.
  static ChunkPlan For(int64_t length, int64_t size, int64_t window);
};

// Counts of the lines of a chunk, in 64 bits: a chunk's sum cannot leave
// their range, and the run's ranges are checked as the chunks are merged.
struct ChunkCounts {
  std::array<int64_t, kLevelCount> level_calls{};
  std::array<int64_t, kLevelCount> level_minutes{};
  int64_t new_user_aborts = 0;
  int64_t minutes_lines = 0;
};

// What the scan of one chunk found.
struct ChunkResult {
  ChunkedScan outcome = ChunkedScan::kScanned;  // anything else: the chunk declined
  std::exception_ptr failure;                   // what else its scan raised (out of memory)
  int64_t begin = 0;                            // the chunk's bytes in the log
  int64_t end = 0;
  int64_t lines = 0;             // lines in all
  bool ended_at_ctrl_z = false;  // the log's text ends in the chunk

  // The lines before the chunk's first dated line, each followed by CR LF
  // (the LF, so that a next line that begins with an LF keeps it) unless it
  // ends in an LF (as only the last line of a text can), for the scanner of
  // a whole log to run with the state the chunks before leave.
  std::string prefix;
  int64_t prefix_lines = 0;

  // From the first dated line on, when there is one.
  bool dated = false;
  int64_t dated_lines = 0;
  // The smallest and the largest stamp, each with the text of the first
  // dated line that has it.
  double min_stamp = std::numeric_limits<double>::infinity();
  double max_stamp = -std::numeric_limits<double>::infinity();
  StampText min_text;
  StampText max_text;
  // What the lines count when the call's flags are cleared at the first
  // dated line, and the call's state they leave at the chunk's end.
  ChunkCounts counts;
  CallState end_call;
  // The first dated line whose stamp is above the history's last stamp: where
  // the history's skip ends when it is on at the first dated line. The counts
  // before its steps, with the pending flags that its steps settle.
  bool resumes = false;
  ChunkCounts before_resume;
};

// What the chunks' lines read and never change.
struct ChunkRules {
  std::string_view minutes_marker;
  double hist_last_stamp = 0;
  const ByteKernels* kernels = nullptr;
  size_t prefix_limit = 0;  // the most bytes of lines before the first dated line
};

// Cuts chunk `k` of `plan` out of `log` and scans it into *result (reset
// first). A decline is the result's outcome; what else the scan raises (out
// of memory) goes through. May be called from several threads at once.
void ScanChunk(InputFile* log, const ChunkPlan& plan, int k, const ChunkRules& rules,
               ChunkResult* result);

// The state that the chunks merged so far leave: the run's scan state and
// tables, and how far the log has come.
struct ChunkMerge {
  ScanState scan;
  LevelTables tables;
  LogPosition position;
};

// Merges the next chunk's result into *merge: its lines before the first
// dated line run through the scanner's steps with the merged state, then its
// counts are added as the history's skip and the pending flags make them
// count. Returns kScanned, or why the scan in chunks declines (*merge is then
// unspecified). Raises what the chunk's scan raised.
ChunkedScan MergeChunk(const ChunkResult& result, const ChunkRules& rules, ChunkMerge* merge);

// Where the results of a log's chunks come from, in order: scanned on the
// calling thread, or by threads that scan ahead.
class ChunkResults {
 public:
  virtual ~ChunkResults() = default;
  // The result of chunk `k`; called for k = 0, 1, ... in turn.
  virtual ChunkResult Take(int k) = 0;
  // No more results are taken: called before the lines after the chunks
  // are read, or the scan declines.
  virtual void Done() = 0;
};

// Scans `log` in the chunks of `plan`, their results taken from `results`
// and merged in order, then ScanRestOfLog on the lines after them (none
// after a Ctrl-Z), which shows the progress row. Returns kScanned, raising
// what that raises; or declines, having changed nothing (the progress row
// included). Out of memory in a chunk's scan is raised with
// scan->error_line at the chunk's first line.
ChunkedScan ScanInChunks(InputFile* log, const ChunkPlan& plan, const ChunkRules& rules,
                         ChunkResults* results, ScanState* scan, LevelTables* tables,
                         ProgressObserver* progress);

// The bytes of `log` from `begin` up to `end`, read at offsets; with the
// default end, up to the end of the log, however far it grows while read.
class LogRange : public ByteSource {
 public:
  LogRange(InputFile* log, int64_t begin, int64_t end = std::numeric_limits<int64_t>::max())
      : log_(log), position_(begin), end_(end) {}

  size_t Read(char* buffer, size_t size) override;

  // The log ended before `end`.
  bool came_up_short() const { return short_; }
  // A read raised.
  bool failed() const { return failed_; }

 private:
  InputFile* log_;
  int64_t position_;
  int64_t end_;
  bool short_ = false;
  bool failed_ = false;
};

}  // namespace tierlog
