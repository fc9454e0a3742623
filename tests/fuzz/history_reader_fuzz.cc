// Fuzzes the history reader with any file content, through an in-memory file
// system: writing back what was read gives the same bytes, and the loaded
// tables carried on by the scanner and the totals raise Error(6) rather than
// wrap.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/caller_log_scanner.h"
#include "analysis/history_file.h"
#include "analysis/subcategory_totals.h"
#include "common/byte_stream.h"
#include "common/error.h"
#include "common/file_system.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

class MemoryFile : public tierlog::BinaryFile {
 public:
  explicit MemoryFile(std::string* bytes) : bytes_(bytes) {}
  int64_t Length() override { return static_cast<int64_t>(bytes_->size()); }
  size_t ReadAt(int64_t offset, char* buffer, size_t size) override {
    auto start = static_cast<size_t>(offset);
    if (start >= bytes_->size()) return 0;
    size_t count = std::min(size, bytes_->size() - start);
    std::memcpy(buffer, bytes_->data() + start, count);
    return count;
  }
  void Close() override {}

 private:
  std::string* bytes_;
};

// The new history: its bytes take the place of the old ones when closed.
class NewFile : public tierlog::OutputFile {
 public:
  explicit NewFile(std::string* bytes) : bytes_(bytes) {}
  void Write(std::string_view bytes) override { written_ += bytes; }
  void Close() override { *bytes_ = written_; }

 private:
  std::string* bytes_;
  std::string written_;
};

// One history file; every other file operation is a fault of the reader.
class MemoryFileSystem : public tierlog::FileSystem {
 public:
  explicit MemoryFileSystem(std::string bytes) : bytes_(std::move(bytes)) {}
  std::unique_ptr<tierlog::InputFile> OpenForReading(std::string_view, tierlog::ReadMode) override {
    std::abort();
  }
  std::unique_ptr<tierlog::OutputFile> CreateForWriting(std::string_view) override { std::abort(); }
  std::unique_ptr<tierlog::OutputFile> CreateBinaryForWriting(std::string_view name) override {
    Check(name == "HIST.DAT");
    return std::make_unique<NewFile>(&bytes_);
  }
  void CheckForWriting(std::string_view) override { std::abort(); }
  std::unique_ptr<tierlog::BinaryFile> OpenForBinaryReading(std::string_view name) override {
    Check(name == "HIST.DAT");
    return std::make_unique<MemoryFile>(&bytes_);
  }
  std::unique_ptr<tierlog::AppendFile> OpenForAppending(std::string_view) override { std::abort(); }
  void SyncAppendedFiles() override { std::abort(); }
  std::unique_ptr<tierlog::OutputLock> LockForReplacing(const std::vector<std::string>&,
                                                        const std::vector<std::string>&) override {
    std::abort();
  }
  std::optional<tierlog::FileIdentity> IdentifyFile(std::string_view) override { std::abort(); }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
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
  MemoryFileSystem files(content);
  tierlog::ScanState scan;
  tierlog::HistoryState history;
  tierlog::LevelTables tables;
  try {
    tierlog::ReadHistory("HIST.DAT", &files, &scan, &history, &tables);
  } catch (const tierlog::Error&) {
    std::abort();  // the memory file cannot fail
  }
  Check(files.bytes() == content);

  if (size > 0) {
    // A run that saw nothing new writes back the record it read.
    tierlog::ScanState unchanged = scan;
    tierlog::HistoryState history_copy = history;
    unchanged.last_stamp = history.hist_last_stamp;
    unchanged.last_text = history.hist_last_text;
    unchanged.first_text = history.hist_first_text;
    MemoryFileSystem out(content);
    tierlog::WriteHistory("HIST.DAT", &out, &unchanged, &history_copy, tables);
    std::string expected = content;
    if (expected.size() < tierlog::kHistoryRecordSize) expected.resize(tierlog::kHistoryRecordSize);
    Check(out.bytes() == expected);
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
