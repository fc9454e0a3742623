// "tierlog --view FILE" and "tierlog --html FILE": the two read-only ways of
// looking at a display file (a report written with /G, or any file with
// colour codes). Neither writes a file.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "common/file_system.h"
#include "platform/environment.h"
#include "run/command_line.h"

namespace tierlog {

// The days of the chart below a report's web page.
inline constexpr int kChartDays = 30;

// Exit status of a display command that failed: a missing or unreadable
// file, a wrong number of file names, or output that could not be written.
inline constexpr int kDisplayCommandFailed = 2;
// Exit status of a page written without the chart that was due on it: the
// ledger could not be read (one line on stderr says why).
inline constexpr int kDisplayCommandNoted = 3;

// Where a display command writes.
struct DisplayOutput {
  // Standard output; returns false when the bytes could not be written.
  std::function<bool(std::string_view)> out;
  std::function<void(std::string_view)> err;
};

// Shows the display file `name` (opened through `files`, so DOS-style
// names work) on standard output: with its colours when `terminal`, else as
// plain text (see display_view.h). Returns 0, or kDisplayCommandFailed after
// one line on `err` when the file cannot be read or the output written.
int ViewDisplayFile(std::string_view name, FileSystem* files, bool terminal,
                    const DisplayOutput& output);

// Writes the web page of the display file `name` (see display_html.h) to
// standard output. Its title falls back to the name's last component when
// the file holds no text. Where the configuration TIERLOG.CFG names `name`
// (the same file) as its report and its history has a ledger, a chart of the
// calls per day and subcategory of the last kChartDays days of the ledger
// stands below the report. Returns as ViewDisplayFile does, or
// kDisplayCommandNoted when the ledger could not be read.
int WriteDisplayFileHtml(std::string_view name, FileSystem* files, const DisplayOutput& output);

// Runs the display command `command` (kView or kHtml) with the files,
// standard output and error of `env`: checks that it names exactly one file
// (else one line on stderr and kDisplayCommandFailed) and calls
// ViewDisplayFile (on a terminal when env->StdoutIsTerminal()) or
// WriteDisplayFileHtml. Returns the exit status.
int RunDisplayCommand(const Command& command, Environment* env);

}  // namespace tierlog
