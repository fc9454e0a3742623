// Fuzzes the scan of a caller log in chunks on threads against the scanner of
// a whole log on the same bytes: chunks of a random size (and cut window, and
// room for the lines before a chunk's first dated line), two to four
// threads, one log or two that share the state, with or without a history
// stamp, the default or a short minutes marker, and now and then a log that
// says it is shorter than it is (it grows while read), and now and then a
// clock from a few minutes to a few hours after the first line's stamp.
// Both must give the same tables, scan state, progress row, error with its
// line and facts of each log (the stamps' notes, the end-of-file mark and
// what follows it), and the line-end note of the plain model (line feeds
// without a CR, a text not empty).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/caller_log_scanner.h"
#include "analysis/chunk_threads.h"
#include "analysis/log_file_scan.h"
#include "analysis/scan_state.h"
#include "analysis/stamp_time.h"
#include "common/error.h"
#include "fuzz/fuzz_check.h"
#include "support/reference_models.h"
#include "support/text_log_file.h"

using tierlog::fuzz::Check;

namespace {

namespace model = tierlog::model;

struct Row {
  tierlog::ProgressForm form = tierlog::ProgressForm::kNone;
  std::string first, last;
  bool operator==(const Row&) const = default;
};

class LastRow : public tierlog::ProgressObserver {
 public:
  std::optional<Row> row;
  void ShowProgress(tierlog::ProgressForm form, const tierlog::StampText& first,
                    const tierlog::StampText& last) override {
    row = Row{form, std::string(first.view()), std::string(last.view())};
  }
};

// A pool for each thread count, kept from input to input as a run keeps its
// pool from log to log.
tierlog::ChunkThreads* PoolOf(int threads) {
  static tierlog::ChunkThreads two(2), three(3), four(4);
  return threads == 2 ? &two : threads == 3 ? &three : &four;
}

struct Outcome {
  tierlog::ScanState scan;
  tierlog::LevelTables tables;
  std::optional<int> error;
  std::optional<Row> row;
  std::vector<tierlog::LogFacts> facts;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint8_t flags = data[0];
  std::string_view text(reinterpret_cast<const char*>(data) + 4, size - 4);
  const std::string_view marker =
      (flags & 2) ? std::string_view("      Min") : "      Minutes Used:";
  std::vector<std::string_view> logs{text};
  if (flags & 4) {
    const size_t split = text.size() * data[3] / 256;
    logs = {text.substr(0, split), text.substr(split)};
  }
  double first_stamp = 0;  // for the history's stamp and the clock
  try {
    first_stamp = model::Stamp(text.substr(0, 16));
  } catch (const tierlog::Error&) {
    if (flags & 33) return 0;
  }
  const double hist = (flags & 1) ? first_stamp - ((flags & 8) ? 1 : 0) : 0;
  tierlog::ClockBound clock;
  if (flags & 32) {
    clock = tierlog::ClockBound(tierlog::MinuteOfNumber(tierlog::StampMinutes(first_stamp, 1950) +
                                                        static_cast<int64_t>(data[3]) * 2));
  }
  tierlog::ChunkedScanOptions options;
  // Chunks of up to half the input, so that most logs make two or more; now
  // and then a small cut window; room for 16 bytes to 4 KiB of lines before
  // a chunk's first dated line.
  tierlog::ChunkThreads* threads = PoolOf(2 + (data[2] & 3) % 3);
  options.chunk_size = 4 + static_cast<int64_t>(data[1]) * static_cast<int64_t>(text.size()) / 512;
  options.min_length = 0;
  options.cut_window = (data[2] & 12) == 0 ? 1 + (data[2] >> 4) : options.cut_window;
  options.prefix_limit = 16 + static_cast<size_t>(data[2] >> 4) * 256;
  const bool grows = (flags & 16) != 0;

  Outcome whole;
  LastRow whole_rows;
  try {
    for (std::string_view log : logs) {
      tierlog::test::TextLogFile file(log);
      if (grows) file.SetLength(static_cast<int64_t>(log.size() * (data[3] | 1) / 256));
      whole.facts.push_back(tierlog::ScanLogFile(&file, marker, hist, &whole.scan, &whole.tables,
                                                 &whole_rows, nullptr, options,
                                                 tierlog::HostKernels(), clock)
                                .facts);
    }
  } catch (const tierlog::Error& error) {
    whole.error = error.number();
  }
  whole.row = whole_rows.row;

  Outcome chunked;
  LastRow chunked_rows;
  try {
    for (std::string_view log : logs) {
      tierlog::test::TextLogFile file(log);
      if (grows) file.SetLength(static_cast<int64_t>(log.size() * (data[3] | 1) / 256));
      const tierlog::LogScan scan =
          tierlog::ScanLogFile(&file, marker, hist, &chunked.scan, &chunked.tables, &chunked_rows,
                               threads, options, tierlog::HostKernels(), clock);
      Check(scan.facts.line_ends.LineFeedsOnly() == model::LineFeedsOnly(log));
      Check(scan.facts.line_ends.text == model::HeldText(log));
      chunked.facts.push_back(scan.facts);
    }
  } catch (const tierlog::Error& error) {
    chunked.error = error.number();
  }
  chunked.row = chunked_rows.row;

  Check(chunked.error == whole.error);
  Check(chunked.scan.error_line == whole.scan.error_line);
  Check(model::SameState(chunked.scan, whole.scan));
  Check(model::SameTables(chunked.tables, whole.tables));
  Check(chunked.row == whole.row);
  Check(chunked.facts == whole.facts);
  return 0;
}
