// TIERLOG.ERR.
#include "run/error_log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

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

void AppendErrorLogLine(FileSystem* files, std::string_view log_name, const DateTime& when,
                        std::string_view body) {
  constexpr char kCtrlZ = 26;
  constexpr int64_t kMarkWindow = 128;
  std::string line = ErrorLogLine(when, body);
  // The look for a mark, the cut and the write all happen under the lock, so
  // that another run cannot append between them.
  std::unique_ptr<AppendFile> log = files->OpenForAppending(log_name);
  int64_t length = log->Length();
  int64_t tail_start = std::max<int64_t>(0, length - kMarkWindow);
  char tail[kMarkWindow];
  size_t tail_size = log->ReadAt(tail_start, tail, static_cast<size_t>(length - tail_start));
  const void* mark = std::memchr(tail, kCtrlZ, tail_size);
  if (mark == nullptr) {
    log->Append(line);
  } else {
    size_t mark_at = static_cast<size_t>(static_cast<const char*>(mark) - tail);
    log->Truncate(tail_start + static_cast<int64_t>(mark_at));
    try {
      log->Append(line);
    } catch (const Error&) {
      // The line did not go in: put the cut bytes back, so that the log stays
      // as it was where that can be done.
      try {
        log->Append(std::string_view(tail + mark_at, tail_size - mark_at));
      } catch (const Error&) {
      }
      throw;
    }
  }
  log->Close();
}

}  // namespace tierlog
