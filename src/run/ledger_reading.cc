// Reading the configuration, the history and its ledger.
#include "run/ledger_reading.h"

#include <memory>
#include <optional>

#include "common/error.h"
#include "common/line_reader.h"
#include "config/config_reader.h"

namespace tierlog {

std::string LedgerDamage(const LedgerReading& reading) {
  return "the ledger " + Quoted(reading.ledger_name) + " is damaged at line " +
         std::to_string(reading.judged.line) + " (" + reading.judged.fault + ")";
}

std::string Quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

// Steps run in a fixed order and any of them may end the reading early; the fields of `reading`
// that later steps fill are then left as the caller passed them, so the returned value has to be
// looked at before they are used.
ReadingEnd ReadLedgerFiles(std::string_view config_name, bool with_ledger, FileSystem* files,
                           LedgerReading* reading, std::string* doing) {
  *doing = "opening configuration file " + Quoted(config_name);
  std::unique_ptr<InputFile> config = files->OpenForReading(config_name, ReadMode::kNormal);
  if (config == nullptr) return ReadingEnd::kConfigNotFound;
  *doing = "reading configuration file " + Quoted(config_name);
  const std::string text = ReadAllText(config.get());
  // The text is whole in memory by now, so the file is not held open while the history and ledger
  // are read.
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
  *doing = "reading ledger " + Quoted(reading->ledger_name);
  const std::optional<std::string> bytes = ReadLedgerFile(reading->ledger_name, files);
  // Only an absent value ends here; a ledger that is present but empty is still judged.
  if (!bytes) return ReadingEnd::kNoLedger;
  const LedgerContents contents = ReadLedger(*bytes);
  // Needs the stamp that ReadHistory filled in above.
  reading->judged = JudgeLedger(contents, reading->history.hist_last_stamp);
  // Leaves before `blocks` is assigned, while `judged` and `ledger_name` are already set for
  // LedgerDamage.
  if (reading->judged.damaged) return ReadingEnd::kDamaged;
  // `reached` counts leading blocks: of 5 with reached 3, blocks 0 to 2 are copied. It must not
  // exceed the number of blocks.
  reading->blocks.assign(
      contents.blocks.begin(),
      contents.blocks.begin() + static_cast<std::ptrdiff_t>(reading->judged.reached));
  return ReadingEnd::kRead;
}

}  // namespace tierlog
