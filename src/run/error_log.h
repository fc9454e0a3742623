// TIERLOG.ERR: the append-only log of the run's failures. Every line starts
// with "MM-DD-YYYY HH:MM:SS " and ends with CR LF.
#pragma once

#include <string>
#include <string_view>

#include "common/file_system.h"
#include "platform/clock.h"

namespace tierlog {

inline constexpr std::string_view kAbortBody = "Aborting - Caller file(s) not found";

// " 53  File not found: " and the name.
std::string NotFoundBody(std::string_view current_log);
// The error number in plain form, " Terminal Error " and the device text.
std::string TerminalErrorBody(int error_number, std::string_view device_text);
// "Configuration Error in: " and the configuration file's name.
std::string ConfigurationErrorBody(std::string_view config_name);

// The whole line for `body` written at `when`, CR LF included.
std::string ErrorLogLine(const DateTime& when, std::string_view body);

// Appends one line to the error log `log_name`, creating it when missing.
// Ctrl-Z bytes within the log's last 128 bytes are end-of-file padding: from
// the first of them on, a log that holds only Ctrl-Z and NUL bytes there is
// cut at that mark and the line written in its place; one that holds other
// bytes too (text appended after the mark) loses its Ctrl-Z bytes there and
// keeps every other byte, and the line follows. When what the log then holds
// does not end with a line feed (a fragment), the line is preceded by CR LF.
// The line goes in whole or not at all. Raises when the log cannot be opened
// or written; the log then holds the text it held before, as far as the file
// system lets that be put back.
void AppendErrorLogLine(FileSystem* files, std::string_view log_name, const DateTime& when,
                        std::string_view body);

}  // namespace tierlog
