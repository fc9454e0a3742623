// Fuzzes the ledger's reader with any bytes: it reads them as it does by
// the rules of every row alone, what it reads of them is what its writer
// writes back, the judgement against the history keeps a start of the bytes
// that reads as the blocks it reached and nothing after, and a run's
// judgement before its append (from the ledger's header and last block
// where they tell) keeps no more than that, with the same logs read, unless
// the bytes before its last block hold what no run writes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/ledger.h"
#include "fuzz/fuzz_check.h"
#include "platform/system_file_system.h"
#include "support/recording_native_files.h"

using tierlog::fuzz::Check;

namespace {

// The blocks of a ledger as its writer writes them and its reader reads
// them back: days with no row left out, and the rows of one day that then
// follow each other one day (its new users' aborts added up); nullopt where
// that sum leaves its range, which the reader refuses.
std::optional<std::vector<tierlog::LedgerBlock>> Written(std::vector<tierlog::LedgerBlock> blocks) {
  for (tierlog::LedgerBlock& block : blocks) {
    std::vector<tierlog::DayCounts> days;
    for (tierlog::DayCounts& day : block.days) {
      if (day.levels.empty() && day.new_user_aborts == 0) continue;
      if (!days.empty() && days.back().day == day.day) {
        tierlog::DayCounts& into = days.back();
        for (const tierlog::LevelCount& count : day.levels) into.levels.push_back(count);
        if (__builtin_add_overflow(into.new_user_aborts, day.new_user_aborts,
                                   &into.new_user_aborts)) {
          return std::nullopt;
        }
      } else {
        days.push_back(std::move(day));
      }
    }
    block.days = std::move(days);
  }
  return blocks;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const tierlog::LedgerContents contents = tierlog::ReadLedger(bytes);
  Check(contents.blocks.size() == contents.block_ends.size());
  // The short way through the rows that runs write reads as the rules do.
  const tierlog::LedgerContents by_rules = tierlog::ReadLedgerByTheRules(bytes);
  Check(by_rules.blocks == contents.blocks && by_rules.block_ends == contents.block_ends &&
        by_rules.header_length == contents.header_length &&
        by_rules.rest.has_value() == contents.rest.has_value());
  if (contents.rest) {
    Check(by_rules.rest->line == contents.rest->line &&
          by_rules.rest->fault == contents.rest->fault &&
          by_rules.rest->to_stamp == contents.rest->to_stamp);
  }
  Check(contents.rest.has_value() !=
            (bytes.size() ==
             (contents.blocks.empty() ? contents.header_length : contents.block_ends.back())) ||
        bytes.empty());

  // Written and read back, the blocks are the same.
  std::string written(tierlog::kLedgerHeader);
  for (const tierlog::LedgerBlock& block : contents.blocks) {
    written += tierlog::LedgerBlockText(block);
  }
  if (const auto expected = Written(contents.blocks)) {
    const tierlog::LedgerContents again = tierlog::ReadLedger(written);
    Check(!again.rest.has_value());
    Check(again.blocks == *expected);
  }

  for (const double history_stamp : {0.0, 9403302158.0, 1e300}) {
    const tierlog::LedgerJudgement judged = tierlog::JudgeLedger(contents, history_stamp);
    Check(judged.reached <= contents.blocks.size());
    Check(judged.kept_length <= bytes.size());
    if (judged.damaged) continue;
    // What is kept reads as the blocks reached, and holds nothing more.
    const tierlog::LedgerContents kept = tierlog::ReadLedger(bytes.substr(0, judged.kept_length));
    Check(!kept.rest.has_value());
    Check(kept.blocks.size() == judged.reached);

    // The run's judgement, on a disk in memory, keeps no more.
    tierlog::test::RecordingNativeFiles native;
    native.AddFile("HIST.LDG", bytes);
    std::unique_ptr<tierlog::FileSystem> files = tierlog::NewSystemFileSystem(&native);
    const tierlog::LedgerJudgement run =
        tierlog::JudgeLedgerFile("HIST.LDG", history_stamp, files.get());
    Check(run.damaged ||
          (run.kept_length == judged.kept_length && run.logs_read == judged.logs_read));
  }
  return 0;
}
