// Reading the configuration, the history and its ledger.
#include "run/ledger_reading.h"

#include <memory>

#include "common/error.h"
#include "common/line_reader.h"
#include "config/config_reader.h"

namespace tierlog {
namespace {

// Every byte of a file as it stands: the ledger is read as its runs wrote
// it, no Ctrl-Z ending it.
std::string ReadAllBytes(InputFile* file) {
  std::string bytes;
  char piece[1 << 16];
  for (size_t count; (count = file->Read(piece, sizeof piece)) > 0;) bytes.append(piece, count);
  return bytes;
}

}  // namespace

std::string Quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

ReadingEnd ReadLedgerFiles(std::string_view config_name, bool with_ledger, FileSystem* files,
                           LedgerReading* reading, std::string* doing) {
  *doing = "opening configuration file " + Quoted(config_name);
  std::unique_ptr<InputFile> config = files->OpenForReading(config_name, ReadMode::kNormal);
  if (config == nullptr) return ReadingEnd::kConfigNotFound;
  *doing = "reading configuration file " + Quoted(config_name);
  const std::string text = ReadAllText(config.get());
  config.reset();
  try {
    ReadConfiguration(text, &reading->config, &reading->config_line);
  } catch (const Error&) {
    if (reading->config_line > 0) *doing += ", line " + std::to_string(reading->config_line);
    throw;
  }
  const std::string& history = reading->config.history_name;
  if (history.empty()) return ReadingEnd::kNoHistory;
  *doing = "reading history " + Quoted(history);
  ReadHistory(history, files, &reading->scan, &reading->history, &reading->history_tables);
  if (!with_ledger) return ReadingEnd::kRead;

  reading->ledger_name = LedgerName(history);
  *doing = "opening ledger " + Quoted(reading->ledger_name);
  // Shared, as a run may be appending to it.
  std::unique_ptr<InputFile> ledger =
      files->OpenForReading(reading->ledger_name, ReadMode::kShared);
  if (ledger == nullptr) return ReadingEnd::kNoLedger;
  *doing = "reading ledger " + Quoted(reading->ledger_name);
  const LedgerContents contents = ReadLedger(ReadAllBytes(ledger.get()));
  reading->judged = JudgeLedger(contents, reading->history.hist_last_stamp);
  if (reading->judged.damaged) return ReadingEnd::kDamaged;
  reading->blocks.assign(
      contents.blocks.begin(),
      contents.blocks.begin() + static_cast<std::ptrdiff_t>(reading->judged.reached));
  return ReadingEnd::kRead;
}

}  // namespace tierlog
