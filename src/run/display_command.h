// "tierlog --view FILE" and "tierlog --html FILE": the two read-only ways of
// looking at a display file (a report written with /G, or any file with
// colour codes). Neither writes a file.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_system.h"
#include "platform/environment.h"

namespace tierlog {

// Exit status of a display command that failed: a missing or unreadable
// file, a wrong number of file names, or output that could not be written.
inline constexpr int kDisplayCommandFailed = 2;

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
// the file holds no text. Returns as ViewDisplayFile does.
int WriteDisplayFileHtml(std::string_view name, FileSystem* files, const DisplayOutput& output);

enum class DisplayCommandKind { kView, kHtml };

struct DisplayCommand {
  DisplayCommandKind kind;
  std::vector<std::string> names;  // the words after the option, as typed
};

// The display command of the raw command tail (not upper-cased): its first
// word, blanks skipped, is "--view" or "--html" in any case. The words after
// it are taken as they were typed. Nothing for every other tail.
std::optional<DisplayCommand> DisplayCommandFromTail(std::string_view raw_tail);

// Runs `command` with the files, standard output and error of `env`: checks
// that it names exactly one file (else one line on stderr and
// kDisplayCommandFailed) and calls ViewDisplayFile (on a terminal when
// env->StdoutIsTerminal()) or WriteDisplayFileHtml. Returns the exit status.
int RunDisplayCommand(const DisplayCommand& command, Environment* env);

}  // namespace tierlog
