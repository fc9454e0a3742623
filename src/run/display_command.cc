// Reading a display file and writing it as a view or a web page.
#include "run/display_command.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>

#include "analysis/call_day.h"
#include "analysis/period.h"
#include "analysis/subcategory_totals.h"
#include "common/error.h"
#include "common/line_reader.h"
#include "common/program_texts.h"
#include "console/cp437.h"
#include "display/day_chart.h"
#include "display/display_codes.h"
#include "display/display_html.h"
#include "display/display_layout.h"
#include "display/display_view.h"
#include "run/ledger_reading.h"
#include "run/run_end.h"

namespace tierlog {
namespace {

// The line on stderr for `message` about the file `name`, in double quotes
// (so that a blank at its end shows), its bytes shown as their glyphs so
// that none of them acts on a terminal.
std::string FileMessage(std::string_view name, std::string_view message) {
  std::string line = "tierlog: \"";
  AppendCp437AsUtf8(name, &line);
  return line + "\": " + std::string(message) + "\n";
}

// The text of the file as every text file of the program is read: up to its
// first Ctrl-Z, without NULs. Nothing, after its line on stderr, when it
// cannot be read.
std::optional<std::string> ReadDisplayFile(std::string_view name, FileSystem* files,
                                           const DisplayOutput& output) {
  try {
    std::unique_ptr<InputFile> file = files->OpenForReading(name, ReadMode::kNormal);
    if (file == nullptr) {
      output.err(FileMessage(name, ErrorWords(ErrorCode::kFileNotFound)));
      return std::nullopt;
    }
    return ReadAllText(file.get());
  } catch (const Error& error) {
    output.err(FileMessage(name, ErrorWords(error.code())));
  } catch (const std::bad_alloc&) {
    output.err(FileMessage(name, ErrorWords(ErrorCode::kOutOfMemory)));
  }
  return std::nullopt;
}

int Write(std::string_view bytes, const DisplayOutput& output) {
  if (output.out(bytes)) return 0;
  output.err("tierlog: standard output could not be written\n");
  return kDisplayCommandFailed;
}

std::string_view LastComponent(std::string_view name) {
  size_t separator = name.find_last_of("/\\");
  return separator == std::string_view::npos ? name : name.substr(separator + 1);
}

// The chart of the last kChartDays days of the ledger's `blocks`, classified
// by `config`; no days where they hold none.
DayChart ChartOf(const ConfigData& config, const std::vector<LedgerBlock>& blocks) {
  DayChart chart;
  int series = config.subcat_count;
  for (int16_t subcat : config.level_class) series = std::max<int>(series, subcat);
  series = std::clamp(series, 1, kMaxSubcategories);
  for (int s = 1; s <= series; ++s) {
    const std::string& name = config.subcat_name[static_cast<size_t>(s)];
    chart.series.push_back(name.empty() ? "(no name)" : name);
  }
  CallDay last = kUndatedDay;
  for (const LedgerBlock& block : blocks) {
    for (const DayCounts& day : block.days) last = std::max(last, day.day);
  }
  if (last == kUndatedDay) return chart;
  std::vector<CallDay> days = {last};
  while (days.size() < kChartDays) days.insert(days.begin(), PreviousDay(days.front()));
  for (CallDay day : days) {
    Period period;
    period.first_day = period.last_day = day;
    const Totals totals = ComputeTotals(config.level_class, SumPeriod(blocks, period));
    DayChart::Day& bar = chart.days.emplace_back();
    bar.date = DayText(day);
    for (int s = 1; s <= series; ++s) {
      bar.calls.push_back(std::max(0, totals.class_calls[static_cast<size_t>(s)]));
    }
  }
  return chart;
}

// The chart below the page of `name`: where the configuration TIERLOG.CFG
// names `name` as its report and its history has a ledger with days in it;
// empty where there is none to draw. A ledger that cannot be read, or is
// damaged, gives no chart and a line on `output.err`; *noted says so.
std::string LedgerChart(std::string_view name, FileSystem* files, const DisplayOutput& output,
                        bool* noted) {
  LedgerReading board;
  std::string doing;
  try {
    if (ReadLedgerFiles(kConfigFileName, false, files, &board, &doing) != ReadingEnd::kRead) {
      return "";
    }
    const std::optional<FileIdentity> page = files->IdentifyFile(name);
    if (!page || page != files->IdentifyFile(board.config.report_name)) return "";
  } catch (...) {
    // A configuration or history that cannot be read is no matter for the
    // page of a file: the report's own run says so.
    return "";
  }
  LedgerReading ledger;
  std::string problem;
  try {
    switch (ReadLedgerFiles(kConfigFileName, true, files, &ledger, &doing)) {
      case ReadingEnd::kRead: {
        const DayChart chart = ChartOf(ledger.config, ledger.blocks);
        return chart.days.empty() ? "" : DayChartSvg(chart);
      }
      case ReadingEnd::kDamaged: problem = LedgerDamage(ledger); break;
      default: return "";
    }
  } catch (const Error& error) {
    problem = ErrorWords(error.code()) + " " + doing;
  } catch (const std::bad_alloc&) {
    problem = ErrorWords(ErrorCode::kOutOfMemory) + " " + doing;
  }
  output.err(StderrLine("tierlog: no chart on the page: " + problem));
  *noted = true;
  return "";
}

}  // namespace

int ViewDisplayFile(std::string_view name, FileSystem* files, bool terminal,
                    const DisplayOutput& output) {
  std::optional<std::string> text = ReadDisplayFile(name, files, output);
  if (!text) return kDisplayCommandFailed;
  std::vector<DisplayStep> steps = LayOutDisplay(SplitDisplayCodes(*text));
  return Write(terminal ? TerminalForm(steps) : PlainForm(steps), output);
}

int WriteDisplayFileHtml(std::string_view name, FileSystem* files, const DisplayOutput& output) {
  std::optional<std::string> text = ReadDisplayFile(name, files, output);
  if (!text) return kDisplayCommandFailed;
  bool noted = false;
  const std::string chart = LedgerChart(name, files, output, &noted);
  const int status =
      Write(DisplayPageHtml(SplitDisplayCodes(*text), LastComponent(name), chart), output);
  return status == 0 && noted ? kDisplayCommandNoted : status;
}

int RunDisplayCommand(const Command& command, Environment* env) {
  DisplayOutput output{[env](std::string_view bytes) { return env->WriteStdout(bytes); },
                       [env](std::string_view bytes) { env->WriteStderr(bytes); }};
  std::string_view option = command.kind == CommandKind::kView ? "--view" : "--html";
  if (command.names.size() != 1) {
    output.err("tierlog: " + std::string(option) +
               " takes exactly one file name (names end at a blank)\n");
    return kDisplayCommandFailed;
  }
  if (command.kind == CommandKind::kView) {
    return ViewDisplayFile(command.names.front(), env->Files(), env->StdoutIsTerminal(), output);
  }
  return WriteDisplayFileHtml(command.names.front(), env->Files(), output);
}

}  // namespace tierlog
