// TIERLOG.ERR.
#include "run/error_log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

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
  std::unique_ptr<BinaryFile> log = files->OpenForReadWrite(log_name);
  int64_t length = log->Length();
  int64_t tail_start = std::max<int64_t>(0, length - kMarkWindow);
  char tail[kMarkWindow];
  size_t tail_size = log->ReadAt(tail_start, tail, static_cast<size_t>(length - tail_start));
  int64_t write_at = length;
  if (const void* mark = std::memchr(tail, kCtrlZ, tail_size)) {
    write_at = tail_start + (static_cast<const char*>(mark) - tail);
    log->Truncate(write_at);
  }
  log->WriteAt(write_at, ErrorLogLine(when, body));
  log->Close();
}

}  // namespace tierlog
