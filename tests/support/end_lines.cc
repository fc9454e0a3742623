#include "support/end_lines.h"

#include <array>

namespace tierlog::test {
namespace {

// A "tierlog: " line of a real run as a dry run gives it.
std::string AsDryRunLine(std::string_view line) {
  if (!line.starts_with("tierlog: ")) return std::string(line);
  for (std::string_view log : {"; see TIERLOG.ERR", "; could not write TIERLOG.ERR"}) {
    if (line.ends_with(log)) line.remove_suffix(log.size());
  }
  // What was written ends the line; after a no-minutes ending with a
  // history it also says what to do with the history.
  if (size_t at = line.find("; history updated: "); at != std::string_view::npos) {
    line = line.substr(0, at);
  } else {
    constexpr std::array<std::string_view, 4> kWritten = {"; history updated, no report written",
                                                          "; history updated, report written",
                                                          "; report written", "; nothing written"};
    for (std::string_view written : kWritten) {
      if (line.ends_with(written)) {
        line.remove_suffix(written.size());
        break;
      }
    }
  }
  return std::string(line) + "; nothing written (a dry run)";
}

}  // namespace

std::string AsDryRunLines(std::string_view real_stderr) {
  std::string dry;
  size_t start = 0;
  while (start < real_stderr.size()) {
    size_t end = real_stderr.find('\n', start);
    if (end == std::string_view::npos) end = real_stderr.size();
    dry += AsDryRunLine(real_stderr.substr(start, end - start));
    if (end < real_stderr.size()) dry += '\n';
    start = end + 1;
  }
  return dry;
}

}  // namespace tierlog::test
