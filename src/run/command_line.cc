// The command line: the words of the tail, the table of the option words,
// and what a report run takes from the rest.
#include "run/command_line.h"

#include <algorithm>

#include "common/ascii_case.h"
#include "common/program_texts.h"
#include "common/text_cut.h"

namespace tierlog {
namespace {

// Where an option word is taken as one.
enum class Place {
  kWithin,    // anywhere in the tail, inside a word too, as the switches are
  kAnywhere,  // as any word
  kLeading,   // as any word, and as the first words, before the command's own
  kFirst,     // as the first word after the leading ones
};

struct OptionWord {
  std::string_view word;  // in upper case
  Place place;
  CommandKind kind;
};

// Every option word. Help wherever it is asked for comes before all else;
// the others act in the order of the tail's words.
constexpr OptionWord kOptionWords[] = {
    {"/?", Place::kWithin, CommandKind::kHelp},
    {"--HELP", Place::kAnywhere, CommandKind::kHelp},
    {"-H", Place::kFirst, CommandKind::kHelp},
    {"-?", Place::kFirst, CommandKind::kHelp},
    {"--DRY-RUN", Place::kLeading, CommandKind::kDryRun},
    {"--VIEW", Place::kFirst, CommandKind::kView},
    {"--HTML", Place::kFirst, CommandKind::kHtml},
    {"--VERSION", Place::kAnywhere, CommandKind::kVersion},
};

// The row of a whole word, upper-cased; null when it is none.
const OptionWord* FindOptionWord(std::string_view upper) {
  for (const OptionWord& option : kOptionWords) {
    if (option.place != Place::kWithin && option.word == upper) return &option;
  }
  return nullptr;
}

// A blank-separated word of the tail.
struct Word {
  std::string_view typed;  // as typed
  size_t offset;           // where it begins in the tail
  std::string upper;       // a to z in upper case
};

// The tail as typed, cut at a CR or NUL, leading blanks skipped.
std::string_view TypedTail(std::string_view tail) {
  size_t end = tail.find_first_of(std::string_view("\r\0", 2));
  if (end != std::string_view::npos) tail = tail.substr(0, end);
  return TrimLeadingBlanks(tail);
}

std::vector<Word> Words(std::string_view typed) {
  std::vector<Word> words;
  for (size_t at = 0; at < typed.size();) {
    if (typed[at] == ' ') {
      ++at;
      continue;
    }
    size_t end = std::min(typed.find(' ', at), typed.size());
    std::string_view word = typed.substr(at, end - at);
    words.push_back({word, at, UpperAscii(word)});
    at = end;
  }
  return words;
}

bool IsLeading(const Word& word) {
  const OptionWord* option = FindOptionWord(word.upper);
  return option != nullptr && option->place == Place::kLeading;
}

bool AsksForHelp(std::string_view upper_tail, const std::vector<Word>& words) {
  for (const OptionWord& option : kOptionWords) {
    if (option.kind != CommandKind::kHelp) continue;
    if (option.place == Place::kWithin && FindText(upper_tail, option.word) > 0) return true;
    if (option.place == Place::kAnywhere &&
        std::any_of(words.begin(), words.end(),
                    [&](const Word& word) { return word.upper == option.word; })) {
      return true;
    }
  }
  return false;
}

RunOptions OptionsFromTail(std::string_view tail) {
  RunOptions options;
  options.sharing = FindText(tail, "/S") > 0;
  if (FindText(tail, "/F") > 0) options.report.page_end = PageEnd::kFormFeed;
  if (FindText(tail, "/G") > 0) {
    options.report.graphics = true;
    options.report.page_end = PageEnd::kWait;
  }
  return options;
}

std::string ConfigNameFromTail(std::string_view tail) {
  std::string_view name = tail.empty() ? kConfigFileName : tail;
  size_t slash = FindText(name, "/");
  if (slash == 1) return std::string(kConfigFileName);
  if (slash > 1) name = FirstChars(name, static_cast<int64_t>(slash) - 1);
  size_t blank = FindText(name, " ");
  if (blank > 1) name = FirstChars(name, static_cast<int64_t>(blank) - 1);
  return std::string(name);
}

Command Refused(std::string refusal) {
  Command command;
  command.kind = CommandKind::kRefused;
  command.refusal = std::move(refusal);
  return command;
}

}  // namespace

Command ReadCommandLine(std::string_view tail) {
  const std::string_view typed = TypedTail(tail);
  std::vector<Word> words = Words(typed);
  // The leading words are no part of the command's own tail.
  size_t first = 0;
  while (first < words.size() && IsLeading(words[first])) ++first;
  Command command;
  if (first > 0) command.kind = CommandKind::kDryRun;
  words.erase(words.begin(), words.begin() + static_cast<ptrdiff_t>(first));
  const std::string own_tail = words.empty() ? "" : UpperAscii(typed.substr(words[0].offset));
  if (AsksForHelp(own_tail, words)) {
    command.kind = CommandKind::kHelp;
    return command;
  }
  for (size_t i = 0; i < words.size(); ++i) {
    const OptionWord* option = FindOptionWord(words[i].upper);
    if (option != nullptr && (i == 0 || option->place != Place::kFirst)) {
      // Further on in the tail, where the name and the switches pass over
      // it, the dry-run word still makes the run a dry one: a trial is never
      // taken for a real run.
      if (option->kind == CommandKind::kDryRun) {
        command.kind = CommandKind::kDryRun;
        continue;
      }
      command.kind = option->kind;
      if (command.kind == CommandKind::kView || command.kind == CommandKind::kHtml) {
        for (size_t k = i + 1; k < words.size(); ++k) command.names.emplace_back(words[k].typed);
      }
      return command;
    }
    // Every other word that looks like an option is refused before anything
    // is touched: a mistyped option must not start a real run.
    if (words[i].upper.starts_with("--") || (i == 0 && words[i].upper.starts_with("-"))) {
      std::string word(words[i].typed);
      return Refused(option != nullptr ? word + " must be the first word of the command line"
                                       : "unknown option " + word);
    }
  }
  command.options = OptionsFromTail(own_tail);
  command.config_name = ConfigNameFromTail(own_tail);
  return command;
}

}  // namespace tierlog
