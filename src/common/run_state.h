// The records of one run. Each phase receives the ones it reads or fills
// explicitly; nothing here is global.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/fixed_text.h"

namespace tierlog {

inline constexpr int kLevelCount = 256;       // security levels 0..255
inline constexpr int kMaxEntries = 256;       // configuration entries 0..255
inline constexpr int kMaxSubcategories = 10;  // subcategories 1..10
// The CallStamp that means "no call seen yet".
inline constexpr double kNoCallStamp = 9999999999.0;

// Settings from the command line, set once at start-up.
struct RunOptions {
  std::string sharing_text = "OFF";       // "ON" with /S
  std::string page_end_text;              // form feed with /F, "@WAIT@" with /G
  std::array<std::string, 8> color_code;  // PCBoard colour codes with /G
  std::string pause_off_text;             // "@POFF@" with /G
  std::string pause_on_text;              // "@PON@" with /G
  std::string clear_text;                 // "@CLS@" with /G
  int16_t tab_shift = 0;                  // 4 with /G

  bool colors_on() const { return !color_code[6].empty(); }
};

// One level entry or range entry of the configuration, in file order.
struct ConfigEntry {
  int16_t level = 0;      // the level, or the low level of a range
  int16_t range_end = 0;  // the high level of a valid range; 0 = one level
};

// What the configuration file sets, with the classification tables.
struct ConfigData {
  std::string log_list;
  std::string report_name;
  std::string report_title;  // at most 60 characters
  std::string history_name;  // empty: no history file
  std::string minutes_marker = "      Minutes Used:";

  // Classification tables.
  std::array<int16_t, kLevelCount> level_class{};  // subcategory per level; 0 = undefined
  std::array<DescriptionText, kLevelCount> level_desc;
  std::vector<ConfigEntry> entries;  // at most kMaxEntries; EntryCount = size()
  std::array<std::string, kMaxSubcategories + 1> subcat_name;  // [1..10], at most 15 characters

  int current_subcat = 1;    // subcategory the next entries receive
  double subcat_count = 0;   // number of subcategory items, set by the finishing step
  int16_t config_state = 0;  // 0 sound, 1 entries after the last subcategory item,
                             // 2 a level defined twice, 3 an invalid range
};

// Calls and minutes per security level, accumulated over the history and the
// caller logs of this run.
struct LevelTables {
  std::array<int32_t, kLevelCount> level_calls{};  // [0]: aborted log-ins and level 0
  std::array<int32_t, kLevelCount> level_minutes{};
  int16_t new_user_aborts = 0;
};

// The scanner's running state; never reset between the logs of a run.
struct ScanState {
  double first_stamp = kNoCallStamp;  // smallest CallStamp seen in this run
  double last_stamp = 0;              // largest CallStamp seen in this run
  // Largest CallStamp of the dated lines read so far in the current log;
  // until a log's first dated line it keeps its value from the log before.
  double log_stamp = 0;
  StampText first_text;  // NULs until first set
  StampText last_text;
  int16_t current_level = 0;      // level credited with minutes lines
  bool security_counted = false;  // the current call's security line was counted
  bool login_pending = false;     // a call opened that no security line closed yet
  bool new_user_pending = false;  // the last dated line held "NEW USER"
  // When an error ends the scan of a log: the 1-based number of the line it
  // was handling (for a failed read, the line being read); 0 otherwise.
  int64_t error_line = 0;
};

// What the history file supplied.
struct HistoryState {
  double hist_last_stamp = 0;
  StampText hist_last_text{std::string_view("No Data")};
  StampText hist_first_text;  // NULs until read
};

// Subcategory totals; index 0 = levels without a subcategory.
struct Totals {
  std::array<int32_t, kMaxSubcategories + 1> class_calls{};
  std::array<int32_t, kMaxSubcategories + 1> class_minutes{};
  int32_t total_calls = 0;
  int32_t total_minutes = 0;
  int32_t classified_calls = 0;  // subcategories 2 to 10
  int32_t classified_minutes = 0;
};

}  // namespace tierlog
