// Fuzzes the line reader with the caller-log scanner against a plain model of
// the scanner's rules: the same counts, stamps and per-call state, or the same
// error at the same line. A history stamp taken from the log's first line
// drives the skip test, the log may be split into two logs that share the
// scan's state, the byte kernels are any set the host runs, and a second
// scan over the same log with the first scan's last stamp must add nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/caller_log_scanner.h"
#include "analysis/scan_state.h"
#include "common/byte_kernels.h"
#include "common/byte_stream.h"
#include "common/error.h"
#include "fuzz/fuzz_check.h"
#include "support/reference_models.h"

using tierlog::fuzz::Check;

namespace {

namespace model = tierlog::model;

// Runs `step`; returns the number of the Error it raised, if any.
template <typename Step>
std::optional<int> Outcome(Step step) {
  try {
    step();
  } catch (const tierlog::Error& error) {
    return error.number();
  }
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t flags = data[0];
  std::string_view log(reinterpret_cast<const char*>(data) + 2, size - 2);
  std::string_view marker = (flags & 2) ? std::string_view("      Min") : "      Minutes Used:";

  std::vector<std::string_view> logs{log};
  if (flags & 4) {
    size_t split = log.size() * data[1] / 256;
    logs = {log.substr(0, split), log.substr(split)};
  }

  // Bits 4 and 5: the host's kernels, or the portable, SSE2 or AVX2 set.
  const tierlog::ByteKernels* kernels = &tierlog::HostKernels();
  if (const int set = (flags >> 4) & 3; set != 0) {
    kernels = tierlog::KernelsFor(static_cast<tierlog::KernelSet>(set - 1));
    if (kernels == nullptr) return 0;
  }

  double hist = 0;
  if (flags & 1) {
    std::optional<int> error = Outcome([&] { hist = model::Stamp(log.substr(0, 16)); });
    if (error) return 0;
    if (flags & 8) hist -= 1;
  }

  tierlog::ScanState scan;
  tierlog::LevelTables tables;
  tierlog::ScanState model_scan;
  tierlog::LevelTables model_tables;
  for (std::string_view piece : logs) {
    tierlog::StringSource source(piece);
    std::optional<int> error = Outcome(
        [&] { tierlog::ScanCallerLog(&source, marker, hist, &scan, &tables, nullptr, *kernels); });
    std::optional<int> model_error =
        Outcome([&] { model::ScanLog(piece, marker, hist, &model_scan, &model_tables); });
    Check(error == model_error);
    if (error) {
      Check(scan.error_line == model_scan.error_line);
      return 0;
    }
    Check(model::SameState(scan, model_scan));
    Check(model::SameTables(tables, model_tables));
  }
  for (int32_t calls : tables.level_calls) Check(calls >= 0);
  Check(tables.new_user_aborts >= 0);

  // A second run over the same logs with the first run's last stamp as the
  // history's adds nothing.
  tierlog::ScanState again;
  tierlog::LevelTables again_tables = tables;
  for (std::string_view piece : logs) {
    tierlog::StringSource source(piece);
    std::optional<int> error = Outcome([&] {
      tierlog::ScanCallerLog(&source, marker, scan.last_stamp, &again, &again_tables, nullptr,
                             *kernels);
    });
    Check(!error);
  }
  Check(model::SameTables(again_tables, tables));
  Check(again.last_stamp == scan.last_stamp);
  return 0;
}
