// Fuzzes the history reader with any file content, on the system file system
// over a disk in memory: the read only reads, writing back what was read
// gives the same bytes, and the loaded tables carried on by the scanner and
// the totals raise Error(6) rather than wrap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/caller_log_scanner.h"
#include "analysis/history_file.h"
#include "analysis/subcategory_totals.h"
#include "common/byte_stream.h"
#include "common/error.h"
#include "common/file_system.h"
#include "fuzz/fuzz_check.h"
#include "platform/system_file_system.h"
#include "support/recording_native_files.h"

using tierlog::fuzz::Check;

namespace {

// The history HIST.DAT on a disk held in memory, under the system file system.
class HistoryDisk {
 public:
  explicit HistoryDisk(std::string bytes) {
    native_.AddFile("HIST.DAT", std::move(bytes));
    native_.MarkLasting();
  }
  tierlog::FileSystem* files() { return files_.get(); }
  std::string bytes() const { return native_.disk.Contents("HIST.DAT").value_or(""); }
  // The calls made so far.
  const std::vector<std::string>& calls() const { return native_.calls; }
  // No file but the history, none of them a temporary one left behind.
  bool HoldsTheHistoryAlone() const { return native_.disk.AllContents().size() == 1; }

 private:
  tierlog::test::RecordingNativeFiles native_;
  std::unique_ptr<tierlog::FileSystem> files_ = tierlog::NewSystemFileSystem(&native_);
};

// A few calls, one of a new user that never logs in, late enough to be newer
// than most stored stamps.
constexpr std::string_view kLog =
    "12-31-99 (23:50) NEW USER\r\n*\r\n12-31-99 (23:58) Node 1\r\n"
    "      Caller Security: 255\r\n      Minutes Used: 2147483647\r\n"
    "12-31-99 (23:59) NEW USER\r\n12-31-99 (23:59) x\r\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string content(reinterpret_cast<const char*>(data), size);
  HistoryDisk disk(content);
  tierlog::ScanState scan;
  tierlog::HistoryState history;
  tierlog::LevelTables tables;
  try {
    tierlog::ReadHistory("HIST.DAT", disk.files(), &scan, &history, &tables);
  } catch (const tierlog::Error&) {
    std::abort();  // the disk in memory cannot fail
  }
  // Read and closed, and nothing else.
  Check(disk.calls() == std::vector<std::string>{"open HIST.DAT read", "close HIST.DAT"});
  Check(disk.bytes() == content);

  if (size > 0) {
    // A run that saw nothing new writes back the record it read.
    tierlog::ScanState unchanged = scan;
    tierlog::HistoryState history_copy = history;
    unchanged.last_stamp = history.hist_last_stamp;
    unchanged.last_text = history.hist_last_text;
    unchanged.first_text = history.hist_first_text;
    HistoryDisk out(content);
    tierlog::WriteHistory("HIST.DAT", out.files(), &unchanged, &history_copy, tables);
    std::string expected = content;
    if (expected.size() < tierlog::kHistoryRecordSize) expected.resize(tierlog::kHistoryRecordSize);
    Check(out.bytes() == expected);
    Check(out.HoldsTheHistoryAlone());
  }

  // Carried on over a log, the loaded counts never wrap.
  tierlog::LevelTables before = tables;
  tierlog::StringSource log(kLog);
  try {
    tierlog::ScanCallerLog(&log, "      Minutes Used:", history.hist_last_stamp, &scan, &tables,
                           nullptr);
  } catch (const tierlog::Error& error) {
    Check(error.code() == tierlog::ErrorCode::kOverflow);
    return 0;
  }
  for (size_t level = 0; level < tables.level_calls.size(); ++level) {
    Check(tables.level_calls[level] >= before.level_calls[level]);
  }
  Check(tables.new_user_aborts >= before.new_user_aborts);

  tierlog::LevelClassTable level_class{};
  level_class[0] = 1;
  level_class[255] = 2;
  try {
    tierlog::ComputeTotals(level_class, tables);
  } catch (const tierlog::Error& error) {
    Check(error.code() == tierlog::ErrorCode::kOverflow);
  }
  return 0;
}
