// A caller log cut into chunks at line starts, each chunk scanned apart from
// the others from its first dated line on, and the chunks' results merged in
// their order into the state that the scanner of a whole log leaves after
// the same lines. Where a chunk cannot give that state, its lines are read
// in order by the scanner of a whole log, and the chunks after it are merged
// on from there. The threads that scan the chunks are in chunk_threads.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/day_tally.h"
#include "analysis/scan_state.h"
#include "analysis/stamp_time.h"
#include "common/byte_kernels.h"
#include "common/file_system.h"
#include "common/fixed_text.h"
#include "common/progress.h"
#include "common/table_sizes.h"

namespace tierlog {

// How the chunks of a log went: kScanned when every chunk was merged; else
// why the first that was not declined, its lines read in order instead.
enum class ChunkedScan : uint8_t {
  kScanned,      // every chunk merged
  kNotTried,     // no threads, a log too short, or an empty minutes marker
  kNoCut,        // no line start near a cut
  kLongPrefix,   // more lines before a chunk's first dated line than are kept
  kLongLine,     // a line longer than a chunk's read buffer may grow (256 KiB)
  kMinutesForm,  // a minutes field not in the common whole form
  kLineFailed,   // a line's steps raised (error 5 or 6)
  kOutOfRange,   // a count would leave its range
  kReadFailed,   // a read failed, or the log changed under the reads
  kNoThreads,    // no thread could be started
  kStampOrder,   // a line may be over an hour before the newest stamp of the chunks before
};

// What the scan of a log found out beside the state it leaves.
struct LogScan {
  LogFacts facts;
  ChunkedScan chunks = ChunkedScan::kNotTried;  // how its chunks went
};

// Where a line starts whatever came before it, for a cut: the offset in
// `bytes` just after their first "X CR LF" whose X is not a CR, an LF or a
// NUL; when they hold none, just after their first "X CR Y" with such an X
// and a Y that is neither an LF nor a NUL (a log whose lines end in a bare
// CR). npos when there is neither.
//
// Why a line starts there: the line reader keeps a CR in its line only when
// it directly follows an LF of the line, once NULs are dropped. X is not an
// LF and not a NUL (behind which an LF may hide), so the CR after it ends
// X's line, whatever line X belongs to. The reader takes an LF directly
// after that CR with it, and nothing else: after "X CR LF" the next line
// starts after the LF; after "X CR Y" it starts at Y, which is not an LF and
// not a NUL (behind which an LF may follow). That X is not a CR either the
// proof does not need. A Ctrl-Z as X or Y ends the text before the cut or at
// it, which the chunk that holds the Ctrl-Z tells.
size_t FirstLineStart(std::string_view bytes);
// The same after the last such "X CR LF", or else the last "X CR Y".
size_t LastLineStart(std::string_view bytes);

// How a log of `length` bytes is cut: chunk k begins at the first line start
// (FirstLineStart) among the `window` bytes from k * `size` (the first chunk
// at 0) and ends where the next begins; the last chunk ends at the last line
// start among the `window` bytes before `length`. The lines after it are left
// to the scanner of a whole log, so that bytes written meanwhile are read as
// it reads them.
struct ChunkPlan {
  // How many times smaller than the largest the smallest chunks may be.
  static constexpr int64_t kSmallest = 16;

  int64_t length = 0;
  int64_t window = 0;  // at least 1
  int count = 0;       // at least 2
  // Where each chunk is cut, before its cut moves to a line start; each at
  // least 2 * window after the one before, and the last as far before the
  // end.
  std::vector<int64_t> starts;

  // Plans the chunks of a log of `length` bytes, `size` bytes each, a cut
  // moving by at most `window` bytes (at most half a chunk). A plan without
  // chunks (count 0) when the log holds fewer than two. For `threads`
  // threads each chunk is at most a thread's share of what is left to cut,
  // so that the chunks grow smaller toward the log's end, down to a
  // kSmallest'th of `size` (at least twice the window): the threads' speeds
  // differ from chunk to chunk, and with small chunks at the end none waits
  // long for the last one while the others stand idle.
  static ChunkPlan For(int64_t length, int64_t size, int64_t window, int threads = 1);

  int64_t Start(int k) const { return starts[static_cast<size_t>(k)]; }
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
  // The facts of the chunk's text, its lines numbered from its first; the
  // notes of the stamps (LogFacts::ahead, set_back) of the lines before the
  // one that ends the history's skip (`resumes` below), and of the lines
  // from that one on in `resumed_notes`.
  LogFacts facts;
  LogFacts resumed_notes;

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
  // Where the rules keep days: the counts per day, of `counts`, those
  // before the resume apart.
  DayCredits days;
  DayCredits days_before_resume;
};

// What the chunks' lines read and never change.
struct ChunkRules {
  std::string_view minutes_marker;
  double hist_last_stamp = 0;
  const ByteKernels* kernels = nullptr;
  size_t prefix_limit = 0;  // the most bytes of lines before the first dated line
  ClockBound clock;         // the stamps ahead of the run's clock
  bool keep_days = false;   // the chunks' counts are credited to their days too
};

// Cuts chunk `k` of `plan` out of `log` and scans it into *result (reset
// first). A decline is the result's outcome; what else the scan raises (out
// of memory) goes through. May be called from several threads at once.
void ScanChunk(InputFile* log, const ChunkPlan& plan, int k, const ChunkRules& rules,
               ChunkResult* result);

// Where the results of a log's chunks come from, in order: scanned on the
// calling thread, or by threads that scan ahead.
class ChunkResults {
 public:
  virtual ~ChunkResults() = default;
  // The result of chunk `k`; called for k = 0, 1, ... in turn, perhaps not
  // up to the last.
  virtual ChunkResult Take(int k) = 0;
  // No more results are taken: called once the scan in chunks is over, or
  // raises. Returns once nothing reads the log for this scan any more.
  virtual void Done() = 0;
};

// Scans `log`, cut as `plan` says, as the scanner of a whole log would from
// its start, with the same outcome: *scan, *tables, the progress row as it
// is left, and the error raised with its line. The chunks' results are taken
// from `results` and merged in order; the lines of a chunk that declines, or
// whose merge would not give that outcome, are read in order by the scanner
// of a whole log, at offsets, and so are the lines after the last chunk
// (none after a Ctrl-Z), however far the log has grown. Where a read fails,
// the log is read again from its start by that scanner, at offsets, so that
// the failure strikes where it strikes that scanner. Out of memory in a
// chunk's scan is raised with scan->error_line at the line after those
// merged. Leaves the facts of the log in out->facts, and how its chunks went
// in out->chunks, as far as they went also when it raises.
void ScanInChunks(InputFile* log, const ChunkPlan& plan, const ChunkRules& rules,
                  ChunkResults* results, ScanState* scan, LevelTables* tables,
                  ProgressObserver* progress, LogScan* out);

}  // namespace tierlog
