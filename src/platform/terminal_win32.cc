// Standard output and error on Windows. A console gets UTF-16 through
// WriteConsoleW, so the glyphs show whatever the console's code page is and
// the code page is never changed; anything else (a file, a pipe) gets the
// bytes with CR LF line ends, or unchanged where they are written as bytes.
#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/console_window_win32.h"
#include "platform/terminal.h"
#include "platform/wide_text.h"

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

namespace tierlog {
namespace {

constexpr size_t kConsolePiece = 8192;  // UTF-16 units per WriteConsoleW

bool IsConsole(HANDLE handle, DWORD* mode) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, mode);
}

// Puts the console's output mode back as it was when the process exits, after
// the live screen turned on cursor control.
class ConsoleModeRestorer {
 public:
  ConsoleModeRestorer(HANDLE handle, DWORD mode) : handle_(handle), mode_(mode) {}
  ~ConsoleModeRestorer() { ::SetConsoleMode(handle_, mode_); }
  ConsoleModeRestorer(const ConsoleModeRestorer&) = delete;
  ConsoleModeRestorer& operator=(const ConsoleModeRestorer&) = delete;

 private:
  HANDLE handle_;
  DWORD mode_;
};

bool WriteConsoleText(HANDLE handle, std::string_view bytes) {
  std::wstring wide = WideFromBytes(bytes);
  std::wstring_view rest = wide;
  while (!rest.empty()) {
    size_t piece = std::min(rest.size(), kConsolePiece);
    // Never split a surrogate pair between two writes.
    if (piece < rest.size() && rest[piece - 1] >= 0xD800 && rest[piece - 1] <= 0xDBFF) --piece;
    // A console takes the whole piece; the count it reports is not used,
    // since not every console counts the characters of control sequences.
    DWORD written = 0;
    if (!::WriteConsoleW(handle, rest.data(), static_cast<DWORD>(piece), &written, nullptr)) {
      return false;
    }
    rest.remove_prefix(piece);
  }
  return true;
}

bool WriteFileBytes(HANDLE handle, std::string_view rest) {
  while (!rest.empty()) {
    DWORD written = 0;
    const DWORD piece = static_cast<DWORD>(std::min<size_t>(rest.size(), 1u << 30));
    if (!::WriteFile(handle, rest.data(), piece, &written, nullptr) || written == 0) return false;
    rest.remove_prefix(written);
  }
  return true;
}

// Every line feed becomes CR LF, the line end of text files on this system.
std::string WithCrLf(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() + bytes.size() / 16);
  for (char c : bytes) {
    if (c == '\n') text += '\r';
    text += c;
  }
  return text;
}

// How a file or a pipe gets the bytes.
enum class LineEnds { kCrLf, kUnchanged };

// Returns false when a write failed or there is no stream to write to.
bool WriteTo(DWORD which, std::string_view bytes, LineEnds line_ends) {
  HANDLE handle = ::GetStdHandle(which);
  DWORD mode = 0;
  if (IsConsole(handle, &mode)) return WriteConsoleText(handle, bytes);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  if (line_ends == LineEnds::kUnchanged) return WriteFileBytes(handle, bytes);
  return WriteFileBytes(handle, WithCrLf(bytes));
}

}  // namespace

bool StdoutIsTerminal() {
  HANDLE handle = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (!IsConsole(handle, &mode)) return false;
  if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return true;
  // A console that cannot take cursor control (before Windows 10) is drawn
  // with the console calls instead (NewStdoutConsoleWindow).
  if (!::SetConsoleMode(handle,
                        mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
    return false;
  }
  static ConsoleModeRestorer restorer(handle, mode);
  return true;
}

std::unique_ptr<ConsoleWindow> NewStdoutConsoleWindow() {
  HANDLE handle = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (!IsConsole(handle, &mode)) return nullptr;
  return NewConsoleCallsWindow(NewSystemConsoleCalls(handle));
}

bool WriteToStdout(std::string_view bytes) {
  return WriteTo(STD_OUTPUT_HANDLE, bytes, LineEnds::kCrLf);
}
void WriteToStderr(std::string_view bytes) { WriteTo(STD_ERROR_HANDLE, bytes, LineEnds::kCrLf); }
bool WriteBytesToStdout(std::string_view bytes) {
  return WriteTo(STD_OUTPUT_HANDLE, bytes, LineEnds::kUnchanged);
}
void WriteBytesToStderr(std::string_view bytes) {
  WriteTo(STD_ERROR_HANDLE, bytes, LineEnds::kUnchanged);
}

}  // namespace tierlog
