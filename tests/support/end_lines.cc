#include "support/end_lines.h"

#include <regex>

namespace tierlog::test {

std::string AsDryRunLines(std::string_view real_stderr) {
  // What was written ends each line, before the pointer to TIERLOG.ERR.
  static const std::regex kWritten(
      "^(tierlog: .*?)(; history updated: .*; no report written|; history updated, (no )?report "
      "written|; report written|; nothing written)(; see TIERLOG\\.ERR|; could not write "
      "TIERLOG\\.ERR)?$");
  std::string dry;
  size_t start = 0;
  while (start < real_stderr.size()) {
    size_t end = real_stderr.find('\n', start);
    if (end == std::string_view::npos) end = real_stderr.size();
    const std::string line(real_stderr.substr(start, end - start));
    dry += std::regex_replace(line, kWritten, "$1; nothing written (a dry run)");
    if (end < real_stderr.size()) dry += '\n';
    start = end + 1;
  }
  return dry;
}

}  // namespace tierlog::test
