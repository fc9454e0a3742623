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
  kWithin,             // anywhere in the tail, inside a word too, as the switches are
  kAnywhere,           // as any word
  kLeading,            // as the first words, before the command's own; refused after them
  kLeadingOrAnywhere,  // as the first words, and as any word after them
  kFirst,              // as the first word after the leading ones
};

// What an option word does.
enum class Action {
  kHelp,
  kVersion,
  kDryRun,
  kView,
  kHtml,
  kPeriod,
  kExport,
  kDirectory,  // runs the command in a directory: the next word, or what follows "="
};

struct OptionWord {
  std::string_view word;  // in upper case; ending in "=", the start of the word
  Place place;
  Action action;
};

// Every option word. Help wherever it is asked for comes before all else;
// the others act in the order of the tail's words.
constexpr OptionWord kOptionWords[] = {
    {"/?", Place::kWithin, Action::kHelp},
    {"--HELP", Place::kAnywhere, Action::kHelp},
    {"-H", Place::kFirst, Action::kHelp},
    {"-?", Place::kFirst, Action::kHelp},
    {"--DRY-RUN", Place::kLeadingOrAnywhere, Action::kDryRun},
    {"-C", Place::kLeading, Action::kDirectory},
    {"--DIRECTORY", Place::kLeading, Action::kDirectory},
    {"--DIRECTORY=", Place::kLeading, Action::kDirectory},
    {"--VIEW", Place::kFirst, Action::kView},
    {"--HTML", Place::kFirst, Action::kHtml},
    {"--PERIOD", Place::kFirst, Action::kPeriod},
    {"--EXPORT", Place::kFirst, Action::kExport},
    {"--VERSION", Place::kAnywhere, Action::kVersion},
};

// The row of a whole word, upper-cased; null when it is none.
const OptionWord* FindOptionWord(std::string_view upper) {
  for (const OptionWord& option : kOptionWords) {
    if (option.place == Place::kWithin) continue;
    if (option.word.ends_with('=') ? upper.starts_with(option.word) : upper == option.word) {
      return &option;
    }
  }
  return nullptr;
}

bool IsLeading(const OptionWord* option) {
  return option != nullptr &&
         (option->place == Place::kLeading || option->place == Place::kLeadingOrAnywhere);
}

CommandKind KindOf(Action action) {
  switch (action) {
    case Action::kHelp: return CommandKind::kHelp;
    case Action::kVersion: return CommandKind::kVersion;
    case Action::kDryRun: return CommandKind::kDryRun;
    case Action::kView: return CommandKind::kView;
    case Action::kHtml: return CommandKind::kHtml;
    case Action::kPeriod: return CommandKind::kPeriod;
    case Action::kExport: return CommandKind::kExport;
    case Action::kDirectory: break;
  }
  return CommandKind::kReport;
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

bool AsksForHelp(std::string_view upper_tail, const std::vector<Word>& words) {
  for (const OptionWord& option : kOptionWords) {
    if (option.action != Action::kHelp) continue;
    if (option.place == Place::kWithin && FindText(upper_tail, option.word) > 0) return true;
    if (option.place == Place::kAnywhere &&
        std::any_of(words.begin(), words.end(),
                    [&](const Word& word) { return word.upper == option.word; })) {
      return true;
    }
  }
  return false;
}

// A word that begins with "/" and holds another "/" is a path when one of
// its parts between the "/" is more than a switch letter: "/F/G" is
// switches, and "/SRV/BBS/MY.CFG" cannot be. An empty part (a doubled "/",
// or one at the end) tells nothing either way.
bool IsPathWord(std::string_view upper) {
  if (!upper.starts_with('/') || upper.find('/', 1) == std::string_view::npos) return false;
  for (size_t at = 1; at <= upper.size();) {
    const size_t end = std::min(upper.find('/', at), upper.size());
    const std::string_view part = upper.substr(at, end - at);
    if (!part.empty() &&
        !(part.size() == 1 && std::string_view("SFG").find(part[0]) != std::string_view::npos)) {
      return true;
    }
    at = end + 1;
  }
  return false;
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

// The words of "--period" from words[*at], the word after it: a shortcut,
// or the first and the last day. Sets command->period and moves *at past
// them; returns the refusal when they are missing or wrong.
std::optional<std::string> ReadPeriodWords(const std::vector<Word>& words, size_t* at,
                                           Command* command) {
  const std::string_view option = words[*at - 1].typed;
  if (*at < words.size()) {
    if (std::optional<PeriodKind> shortcut = PeriodShortcut(words[*at].typed)) {
      command->period = PeriodRequest{.kind = *shortcut};
      ++*at;
      return std::nullopt;
    }
  }
  if (*at + 1 >= words.size()) {
    return std::string(option) +
           " needs its first and last day (MM-DD-YY MM-DD-YY), this-month or last-month";
  }
  std::string refusal;
  command->period = ReadPeriodDays(words[*at].typed, words[*at + 1].typed, &refusal);
  if (!command->period) return refusal;
  *at += 2;
  return std::nullopt;
}

// The words of "--export" from words[*at]: its form, then perhaps
// "--period" and its words.
std::optional<std::string> ReadExportWords(const std::vector<Word>& words, size_t* at,
                                           Command* command) {
  const std::string_view option = words[*at - 1].typed;
  const std::string form = *at < words.size() ? words[*at].upper : "";
  if (form != "CSV" && form != "JSON") {
    return std::string(option) + " needs its form: csv or json";
  }
  command->export_form = form == "CSV" ? ExportForm::kCsv : ExportForm::kJson;
  ++*at;
  if (*at < words.size()) {
    const OptionWord* next = FindOptionWord(words[*at].upper);
    if (next != nullptr && next->action == Action::kPeriod) {
      ++*at;
      return ReadPeriodWords(words, at, command);
    }
  }
  return std::nullopt;
}

Command Refused(std::string refusal, bool usage_follows) {
  Command command;
  command.kind = CommandKind::kRefused;
  command.refusal = std::move(refusal);
  command.usage_follows = usage_follows;
  return command;
}

}  // namespace

Command ReadCommandLine(std::string_view tail) {
  const std::string_view typed = TypedTail(tail);
  std::vector<Word> words = Words(typed);
  Command command;
  // The leading words, which are no part of the command's own tail.
  size_t first = 0;
  for (; first < words.size() && IsLeading(FindOptionWord(words[first].upper)); ++first) {
    const OptionWord* option = FindOptionWord(words[first].upper);
    if (option->action == Action::kDryRun) {
      command.kind = CommandKind::kDryRun;
      continue;
    }
    std::string_view directory;
    if (option->word.ends_with('=')) {
      directory = words[first].typed.substr(option->word.size());
    } else if (first + 1 < words.size()) {
      directory = words[++first].typed;
    }
    if (directory.empty()) {
      return Refused(std::string(words[first].typed) + " needs the name of a directory", true);
    }
    command.directories.emplace_back(directory);
  }
  words.erase(words.begin(), words.begin() + static_cast<ptrdiff_t>(first));
  const std::string own_tail = words.empty() ? "" : UpperAscii(typed.substr(words[0].offset));
  if (AsksForHelp(own_tail, words)) {
    command.kind = CommandKind::kHelp;
    return command;
  }
  // Where the words end that the name and the switches are read from: after
  // those of --period and --export.
  size_t rest = 0;
  for (size_t i = 0; i < words.size(); ++i) {
    const OptionWord* option = FindOptionWord(words[i].upper);
    const std::string word(words[i].typed);
    if (option != nullptr && option->place == Place::kLeading) {
      return Refused(word + " must come before the configuration name and the switches", true);
    }
    if (option != nullptr && (i == 0 || option->place != Place::kFirst)) {
      // Further on in the tail, where the name and the switches pass over
      // it, the dry-run word still makes the run a dry one: a trial is never
      // taken for a real run. The report of a period and the export are no
      // runs and write nothing at all.
      if (option->action == Action::kDryRun) {
        if (command.kind != CommandKind::kPeriod && command.kind != CommandKind::kExport) {
          command.kind = CommandKind::kDryRun;
        }
        continue;
      }
      if (option->action == Action::kPeriod || option->action == Action::kExport) {
        command.kind = KindOf(option->action);
        size_t next = i + 1;
        std::optional<std::string> refusal = option->action == Action::kPeriod
                                                 ? ReadPeriodWords(words, &next, &command)
                                                 : ReadExportWords(words, &next, &command);
        if (refusal) return Refused(*refusal, true);
        rest = next;
        i = next - 1;
        continue;
      }
      command.kind = KindOf(option->action);
      if (command.kind == CommandKind::kView || command.kind == CommandKind::kHtml) {
        for (size_t k = i + 1; k < words.size(); ++k) command.names.emplace_back(words[k].typed);
      }
      return command;
    }
    // Every other word that looks like an option is refused before anything
    // is touched: a mistyped option must not start a real run.
    if (words[i].upper.starts_with("--") || (i == 0 && words[i].upper.starts_with("-"))) {
      return Refused(option != nullptr ? word + " must be the first word of the command line"
                                       : "unknown option " + word,
                     true);
    }
  }
  words.erase(words.begin(), words.begin() + static_cast<ptrdiff_t>(rest));
  // A path written with "/" would be read as switches, and its start as the
  // configuration name: the run must not start with what it was not given.
  for (const Word& word : words) {
    if (IsPathWord(word.upper)) return Refused(PathRefusal(word.typed), false);
  }
  const std::string tail_rest = words.empty() ? "" : UpperAscii(typed.substr(words[0].offset));
  command.options = OptionsFromTail(tail_rest);
  command.config_name = ConfigNameFromTail(tail_rest);
  if (!words.empty()) {
    const size_t slash = words[0].upper.find('/');
    if (slash != std::string::npos && slash > 0) command.cut_word = words[0].typed;
  }
  return command;
}

std::string PathRefusal(std::string_view word) {
  const size_t last = word.rfind('/');
  const std::string_view directory = last == 0 ? "/" : word.substr(0, last);
  const std::string_view file = word.substr(last + 1);
  std::string text = "\"" + std::string(word) +
                     "\" cannot name a file here: \"/\" starts a switch (/S, /F or /G); ";
  if (!file.empty()) {
    std::string backslashed(word);
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    text += "write \"" + backslashed + "\", or ";
  }
  text += "run in its directory with -C \"" + std::string(directory) + "\"";
  if (!file.empty()) text += " \"" + std::string(file) + "\"";
  return text + "; the run did not start";
}

}  // namespace tierlog
