// What the report of a period, the export and the web page's chart read,
// none of it written: the configuration, its history and the blocks of the
// history's ledger that the history holds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/history_file.h"
#include "analysis/ledger.h"
#include "analysis/scan_state.h"
#include "common/file_system.h"
#include "config/config_data.h"

namespace tierlog {

struct LedgerReading {
  ConfigData config;
  ScanState scan;
  HistoryState history;
  LevelTables history_tables;  // as the history holds them
  std::string ledger_name;
  std::vector<LedgerBlock> blocks;  // those the history holds
  LedgerJudgement judged;           // kDamaged: where and what
  int64_t config_line = 0;          // the line of a configuration item that failed
};

// How far the reading got.
enum class ReadingEnd {
  kRead,            // all that was asked
  kConfigNotFound,  // no configuration of that name
  kNoHistory,       // the configuration names no history
  kNoLedger,        // no ledger beside the history (with_ledger only)
  kDamaged,         // the ledger holds what no run writes (with_ledger only)
};

// Reads the configuration `config_name`, its history and, `with_ledger`,
// the ledger: the history first, so that a block a run appends meanwhile,
// which the history read has not reached, is left out as a cut-off one is.
// Sets *doing to what it reads, as the line of a failure says it ("reading
// history \"HIST.DAT\""), before each step. Raises what the files and the
// configuration reader raise.
ReadingEnd ReadLedgerFiles(std::string_view config_name, bool with_ledger, FileSystem* files,
                           LedgerReading* reading, std::string* doing);

// "the ledger \"NAME\" is damaged at line N (what is wrong)", of a reading
// that ended with kDamaged.
std::string LedgerDamage(const LedgerReading& reading);

// A name as the lines about these files show it: in double quotes, so that
// a blank at its end shows.
std::string Quoted(std::string_view name);

}  // namespace tierlog
