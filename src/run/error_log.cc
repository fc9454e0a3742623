// TIERLOG.ERR.
#include "run/error_log.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "common/error.h"
#include "common/plain_number.h"

namespace tierlog {

std::string NotFoundBody(std::string_view current_log) {
  return PlainNumber(53) + " File not found: " + std::string(current_log);
}

std::string TerminalErrorBody(int error_number, std::string_view device_text) {
  return PlainNumber(error_number) + " Terminal Error " + std::string(device_text);
}

std::string ConfigurationErrorBody(std::string_view config_name) {
  return "Configuration Error in: " + std::string(config_name);
}

std::string ErrorLogLine(const DateTime& when, std::string_view body) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%02d-%02d-%04d %02d:%02d:%02d ", when.month % 100,
                when.day % 100, when.year % 10000, when.hour % 100, when.minute % 100,
                when.second % 100);
  std::string line = stamp;
  line += body;
  line += "\r\n";
  return line;
}

namespace {

constexpr char kCtrlZ = 26;
// The last bytes of the log, where an end-of-file mark is padding.
constexpr int64_t kMarkWindow = 128;
// The piece a disk writes whole: after a power cut a write within one sector
// is there or not, one across two sectors may be there in one of them only.
constexpr int64_t kSectorSize = 512;
// How often, and how far apart, the log's end is looked at before it is taken
// for a fragment.
constexpr int kFragmentLooks = 20;
constexpr std::chrono::milliseconds kFragmentPause{1};

// What goes in front of a new line after `before`, the bytes the log ends
// with: a line end when they end in a fragment (a line cut short by a power
// cut, a program that wrote no line end), so that the new line stands on a
// line of its own.
std::string_view Separator(std::string_view before) {
  return !before.empty() && before.back() != '\n' ? "\r\n" : "";
}

// Drops the Ctrl-Z bytes from `rest`, the log's bytes from `at` to its end,
// keeping every other byte (`kept`, shorter than `rest`). A power cut at any
// moment leaves every byte before `at` and the kept text whole.
void DropMarks(AppendFile* log, int64_t at, std::string_view rest, const std::string& kept) {
  const int64_t end = at + static_cast<int64_t>(rest.size());
  if (at / kSectorSize != (end - 1) / kSectorSize) {
    // Moved across two sectors, the kept text may be left half moved: a
    // copy at the end keeps it whole meanwhile (a cut may then leave it
    // twice, never lost).
    log->Append(std::string(Separator(rest)) + kept);
    log->Sync();
  }
  // Written over `rest` where it stands, padded to its length with Ctrl-Z,
  // and cut only once that lasts: a cut in between leaves the kept text with
  // end-of-file padding after it.
  log->WriteAt(at, kept + std::string(rest.size() - kept.size(), kCtrlZ));
  log->Sync();
  log->Truncate(at + static_cast<int64_t>(kept.size()));
}

}  // namespace

void AppendErrorLogLine(FileSystem* files, std::string_view log_name, const DateTime& when,
                        std::string_view body) {
  const std::string line = ErrorLogLine(when, body);
  // The look for a mark, the cut and the write all happen under the lock, so
  // that another run cannot append between them.
  std::unique_ptr<AppendFile> log = files->OpenForAppending(log_name);
  int64_t length = 0;
  int64_t tail_start = 0;
  std::string tail;
  size_t mark = std::string::npos;
  for (int look = 1;; ++look) {
    length = log->Length();
    // The window and the byte before it, which tells whether the log ends in
    // a fragment once a mark at the window's start is cut.
    tail_start = std::max<int64_t>(0, length - kMarkWindow - 1);
    tail.assign(static_cast<size_t>(length - tail_start), '\0');
    tail.resize(log->ReadAt(tail_start, tail.data(), tail.size()));
    mark = tail.find(kCtrlZ, length > kMarkWindow ? 1 : 0);
    if (mark != std::string::npos || Separator(tail).empty() || look == kFragmentLooks) break;
    // A line that another program appends this very moment can show its
    // first part alone (a write across a page of the file): a fragment is
    // one that is still there a moment later, the log no longer.
    std::this_thread::sleep_for(kFragmentPause);
    if (log->Length() == length) break;
  }
  if (mark == std::string::npos) {
    log->Append(std::string(Separator(tail)) + line);
    log->Close();
    return;
  }
  const std::string_view before = std::string_view(tail).substr(0, mark);
  const std::string_view rest = std::string_view(tail).substr(mark);
  const int64_t at = tail_start + static_cast<int64_t>(mark);
  std::string kept;
  for (char c : rest) {
    if (c != kCtrlZ) kept += c;
  }
  if (kept.find_first_not_of('\0') != std::string::npos) {
    // Text after the mark (lines a batch file appended after a DOS editor's
    // mark): only the marks go.
    DropMarks(log.get(), at, rest, kept);
    log->Append(std::string(Separator(kept)) + line);
  } else {
    // End-of-file padding alone: the line goes in its place.
    log->Truncate(at);
    try {
      log->Append(std::string(Separator(before)) + line);
    } catch (const Error&) {
      // The line did not go in: put the padding back, so that the log stays
      // as it was where that can be done.
      try {
        log->Append(rest);
      } catch (const Error&) {
      }
      throw;
    }
  }
  log->Close();
}

}  // namespace tierlog
