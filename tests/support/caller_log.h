// Caller-log text for tests: one call as the board writes it.
#pragma once

#include <string>
#include <string_view>

namespace tierlog::test {

// The line of asterisks that stands before each call.
inline constexpr std::string_view kCallSeparator =
    "*****************************************************************\r\n";

// One counted call: the separator, a dated line at `stamp` (such as
// "10-15-91 (19:20)"), its security line and its minutes line, each ended by
// CR LF.
std::string Call(std::string_view stamp, int level, int minutes);

// The same call without its minutes line.
std::string CallWithoutMinutes(std::string_view stamp, int level);

}  // namespace tierlog::test
