// The history record: encoded and decoded byte by byte, little-endian, at
// fixed offsets, whatever the host's byte order.
#include "analysis/history_file.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "analysis/scan_steps.h"
#include "common/byte_kernels.h"
#include "common/error.h"

namespace tierlog {
namespace {

constexpr size_t kLastStampOffset = 0;
constexpr size_t kLastTextOffset = 8;
constexpr size_t kFirstTextOffset = 24;
constexpr size_t kNewUserAbortsOffset = 40;
constexpr size_t kLevelCallsOffset = 42;
constexpr size_t kLevelMinutesOffset = kLevelCallsOffset + 4 * kLevelCount;
static_assert(kLevelMinutesOffset + 4 * kLevelCount == kHistoryRecordSize);

using Record = std::array<unsigned char, kHistoryRecordSize>;

uint64_t GetLittleEndian(const Record& record, size_t offset, size_t size) {
  uint64_t value = 0;
  for (size_t i = size; i-- > 0;) value = value << 8 | record[offset + i];
  return value;
}

void PutLittleEndian(Record* record, size_t offset, size_t size, uint64_t value) {
  for (size_t i = 0; i < size; ++i) {
    (*record)[offset + i] = static_cast<unsigned char>(value & 0xff);
    value >>= 8;
  }
}

void GetText(const Record& record, size_t offset, StampText* text) {
  for (size_t i = 0; i < StampText::kLength; ++i) {
    text->data()[i] = static_cast<char>(record[offset + i]);
  }
}

void PutText(Record* record, size_t offset, const StampText& text) {
  for (size_t i = 0; i < StampText::kLength; ++i) {
    (*record)[offset + i] = static_cast<unsigned char>(text.data()[i]);
  }
}

// Reads what the file holds of the record; the bytes beyond its end stay 0.
Record ReadRecord(BinaryFile* file) {
  Record record{};
  char* bytes = reinterpret_cast<char*>(record.data());
  size_t filled = 0;
  while (filled < record.size()) {
    size_t count =
        file->ReadAt(static_cast<int64_t>(filled), bytes + filled, record.size() - filled);
    if (count == 0) break;
    filled += count;
  }
  return record;
}

// What `file` holds from `offset` to its length (a device, whose length is
// 0, holds nothing there, however much it would give).
std::string ReadFrom(BinaryFile* file, int64_t offset) {
  std::string bytes;
  const int64_t length = file->Length();
  char piece[4096];
  for (int64_t at = offset; at < length;) {
    size_t want = static_cast<size_t>(std::min<int64_t>(length - at, sizeof piece));
    size_t count = file->ReadAt(at, piece, want);
    if (count == 0) break;
    bytes.append(piece, count);
    at += static_cast<int64_t>(count);
  }
  return bytes;
}

// The CallStamp of a stamp text, as the scanner reads it from a dated line;
// NaN where the scanner would raise Error(6) (a number beyond a double), as
// no run stores such a text.
double StampOfText(const StampText& text) {
  char line[StampText::kLength + PaddedView::kSlack] = {};
  std::memcpy(line, text.data(), StampText::kLength);
  try {
    return CallStamp(PaddedView(line, StampText::kLength));
  } catch (const Error&) {
    return std::numeric_limits<double>::quiet_NaN();
  }
}

// Whether a run writes `text`: the start of a dated line, or NULs.
bool WrittenByARun(const StampText& text) { return text.data()[2] == '-' || text == StampText(); }

}  // namespace

HistoryDamage CheckHistoryRecord(int64_t length, const HistoryState& history,
                                 const LevelTables& tables) {
  HistoryDamage damage;
  if (length > 0 && length < static_cast<int64_t>(kHistoryRecordSize)) damage.short_length = length;
  damage.negative_count = tables.new_user_aborts < 0 ||
                          std::any_of(tables.level_calls.begin(), tables.level_calls.end(),
                                      [](int32_t calls) { return calls < 0; });
  damage.last_text_undated = !WrittenByARun(history.hist_last_text);
  damage.first_text_undated = !WrittenByARun(history.hist_first_text);
  damage.stamp_unlike_text = !(StampOfText(history.hist_last_text) == history.hist_last_stamp);
  damage.first_after_last = StampOfText(history.hist_first_text) > history.hist_last_stamp;
  return damage;
}

void ReadHistory(std::string_view history_name, FileSystem* files, ScanState* scan,
                 HistoryState* history, LevelTables* tables) {
  scan->first_stamp = kNoCallStamp;
  history->hist_last_text.Assign("No Data");
  if (history_name.empty()) return;

  // A missing file is left missing: it is made when it is written.
  std::unique_ptr<BinaryFile> file = files->OpenForBinaryReading(history_name);
  if (file == nullptr) return;
  const int64_t length = file->Length();
  if (length > 0) {
    Record record = ReadRecord(file.get());
    history->hist_last_stamp = std::bit_cast<double>(GetLittleEndian(record, kLastStampOffset, 8));
    GetText(record, kLastTextOffset, &history->hist_last_text);
    GetText(record, kFirstTextOffset, &history->hist_first_text);
    tables->new_user_aborts = static_cast<int16_t>(
        static_cast<uint16_t>(GetLittleEndian(record, kNewUserAbortsOffset, 2)));
    for (size_t level = 0; level < kLevelCount; ++level) {
      tables->level_calls[level] = static_cast<int32_t>(
          static_cast<uint32_t>(GetLittleEndian(record, kLevelCallsOffset + 4 * level, 4)));
      tables->level_minutes[level] = static_cast<int32_t>(
          static_cast<uint32_t>(GetLittleEndian(record, kLevelMinutesOffset + 4 * level, 4)));
    }
    history->damage = CheckHistoryRecord(length, *history, *tables);
  }
  file->Close();
}

bool KeepsHistoryStamp(const HistoryState& history, const ScanState& scan) {
  return !history.damage.stamp_unlike_text && history.hist_last_stamp > scan.last_stamp;
}

bool WriteHistory(std::string_view history_name, FileSystem* files, ScanState* scan,
                  HistoryState* history, const LevelTables& tables) {
  if (history_name.empty()) return false;
  if (history->hist_last_stamp == 0) history->hist_first_text = scan->first_text;
  scan->first_text = history->hist_first_text;
  // Every call up to the history's stamp that was ever counted stays
  // counted: moving the stamp back would count the calls in between again.
  const bool kept = KeepsHistoryStamp(*history, *scan);
  if (kept) {
    scan->last_stamp = history->hist_last_stamp;
    scan->last_text = history->hist_last_text;
  }

  Record record{};
  PutLittleEndian(&record, kLastStampOffset, 8, std::bit_cast<uint64_t>(scan->last_stamp));
  PutText(&record, kLastTextOffset, scan->last_text);
  PutText(&record, kFirstTextOffset, history->hist_first_text);
  PutLittleEndian(&record, kNewUserAbortsOffset, 2, static_cast<uint16_t>(tables.new_user_aborts));
  for (size_t level = 0; level < kLevelCount; ++level) {
    PutLittleEndian(&record, kLevelCallsOffset + 4 * level, 4,
                    static_cast<uint32_t>(tables.level_calls[level]));
    PutLittleEndian(&record, kLevelMinutesOffset + 4 * level, 4,
                    static_cast<uint32_t>(tables.level_minutes[level]));
  }

  // The new file holds the record and, after it, whatever the old file held
  // beyond it. The old one is closed before the new one takes its place.
  std::string rest;
  if (std::unique_ptr<BinaryFile> old = files->OpenForBinaryReading(history_name)) {
    rest = ReadFrom(old.get(), static_cast<int64_t>(kHistoryRecordSize));
    old->Close();
  }
  std::unique_ptr<OutputFile> file = files->CreateBinaryForWriting(history_name);
  file->Write(std::string_view(reinterpret_cast<const char*>(record.data()), record.size()));
  file->Write(rest);
  // In place and on the disk before the report is begun, so that a report
  // never shows counts that a power loss could take back from the history.
  file->Close();
  return kept;
}

}  // namespace tierlog
