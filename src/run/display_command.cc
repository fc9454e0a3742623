// Reading a display file and writing it as a view or a web page.
#include "run/display_command.h"

#include <memory>
#include <new>
#include <optional>

#include "common/error.h"
#include "common/line_reader.h"
#include "console/cp437.h"
#include "display/display_codes.h"
#include "display/display_html.h"
#include "display/display_layout.h"
#include "display/display_view.h"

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
  return Write(DisplayPageHtml(SplitDisplayCodes(*text), LastComponent(name)), output);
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
