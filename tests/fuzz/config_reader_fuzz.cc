// Fuzzes the configuration reader with its item reader and classification
// tables: any text either raises Error or leaves tables within their bounds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/byte_stream.h"
#include "common/error.h"
#include "common/line_reader.h"
#include "config/config_data.h"
#include "config/config_reader.h"
#include "fuzz/fuzz_check.h"

using tierlog::fuzz::Check;

namespace {

// The tables a finished configuration may hold, whatever its text.
void CheckTables(const tierlog::ConfigData& config) {
  Check(config.report_title.size() <= 60);
  Check(config.minutes_marker.substr(0, 6) == "      ");
  Check(config.level_class[0] == 1);
  for (int16_t subcat : config.level_class) Check(subcat >= 0 && subcat <= 10);
  Check(config.entries.size() <= static_cast<size_t>(tierlog::kMaxEntries));
  for (const tierlog::ConfigEntry& entry : config.entries) {
    Check(entry.level >= 0 && entry.level < tierlog::kLevelCount);
    Check(entry.range_end >= 0 && entry.range_end < tierlog::kLevelCount);
  }
  for (const std::string& name : config.subcat_name) Check(name.size() <= 15);
  Check(config.subcat_count >= 0 && config.subcat_count <= 10);
  int state = static_cast<int>(config.config_state);
  Check(state >= 0 && state <= 3);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tierlog::StringSource source(std::string_view(reinterpret_cast<const char*>(data), size));
  std::string text = tierlog::ReadAllText(&source);
  tierlog::ConfigData config;
  try {
    tierlog::ReadConfiguration(text, &config);
  } catch (const tierlog::Error&) {
    return 0;  // a terminal error of the run: an expected outcome
  }
  CheckTables(config);
  return 0;
}
