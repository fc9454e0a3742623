// The command tail.
#include "run/command_line.h"

#include <algorithm>

#include "common/ascii_case.h"
#include "common/program_texts.h"
#include "common/text_cut.h"

namespace tierlog {

std::string_view TypedTail(std::string_view raw_tail) {
  // The length 2 is given because the literal alone would end at its NUL, and then only a CR would
  // cut the tail.
  size_t end = raw_tail.find_first_of(std::string_view("\r\0", 2));
  if (end != std::string_view::npos) raw_tail = raw_tail.substr(0, end);
  return TrimLeadingBlanks(raw_tail);
}

std::string PrepareTail(std::string_view raw_tail) { return UpperAscii(TypedTail(raw_tail)); }

// The words are views into the bytes of `tail`, so the caller keeps those alive while it uses
// them. Blanks in a row give no empty word: "A  B" gives "A" at 0 and "B" at 3.
std::vector<TailWord> TailWords(std::string_view tail) {
  std::vector<TailWord> words;
  for (size_t at = 0; at < tail.size();) {
    if (tail[at] == ' ') {
      ++at;
      continue;
    }
    size_t end = std::min(tail.find(' ', at), tail.size());
    words.push_back({tail.substr(at, end - at), at});
    at = end;
  }
  return words;
}

std::string_view FirstWord(std::string_view tail) {
  tail = TrimLeadingBlanks(tail);
  return tail.substr(0, tail.find_first_of(std::string_view(" \r\0", 3)));
}

RunOptions OptionsFromTail(std::string_view tail) {
  RunOptions options;
  options.sharing = FindText(tail, "/S") > 0;
  if (FindText(tail, "/F") > 0) options.report.page_end = PageEnd::kFormFeed;
  // Tested after /F because the later assignment to page_end wins.
  if (FindText(tail, "/G") > 0) {
    options.report.graphics = true;
    options.report.page_end = PageEnd::kWait;
  }
  return options;
}

std::string ConfigNameFromTail(std::string_view tail) {
  std::string_view name = tail.empty() ? kConfigFileName : tail;
  // FindText counts from 1 and gives 0 for no match: in "MY.CFG/G" the slash is at 7, so 6
  // characters stay.
  size_t slash = FindText(name, "/");
  if (slash == 1) return std::string(kConfigFileName);
  if (slash > 1) name = FirstChars(name, static_cast<int64_t>(slash) - 1);
  size_t blank = FindText(name, " ");
  if (blank > 1) name = FirstChars(name, static_cast<int64_t>(blank) - 1);
  return std::string(name);
}

}  // namespace tierlog
