// Caller-log text for tests: one call as the board writes it.
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <string_view>

namespace tierlog::test {

// The line of asterisks that stands before each call, with its line end
// and without.
inline constexpr std::string_view kCallSeparator =
    "*****************************************************************\r\n";
inline const std::string kSeparatorLine(kCallSeparator.substr(0, kCallSeparator.size() - 2));

// One counted call: the separator, a dated line at `stamp` (such as
// "10-15-91 (19:20)"), its security line and its minutes line, each ended by
// CR LF.
std::string Call(std::string_view stamp, int level, int minutes);

// The same call without its minutes line.
std::string CallWithoutMinutes(std::string_view stamp, int level);

// The lines of a call, without their line ends: a dated line that begins
// with `stamp` and goes on with `rest` after a blank; a security line and a
// minutes line (with the default marker) with `field` after their words.
std::string DatedLine(std::string_view stamp,
                      std::string_view rest = "Node 1  JOHN SMITH  (14400) (1)  Dayton, OH");
std::string SecurityLine(std::string_view field);
std::string MinutesLine(std::string_view field);

// The stamp text of the minute `m` (0 or later) after 10-01-91 (00:00).
std::string StampAt(int m);

// Calls one minute apart from the minute `first_minute` on, until the log
// holds at least `bytes` bytes: counted calls at levels 0 to 119 with 0 to
// 89 minutes, and now and then one without its minutes line.
std::string CallsOfSize(size_t bytes, int first_minute = 0);

// YYMMDDHHMM of a dated line that begins MM-DD-YY (HH:MM), read as ten
// digits.
long long StampOf(std::string_view line);

// `log` up to its first dated line stamped after `stamp` (YYMMDDHHMM): the
// log as the node had written it by then, its stamps read by StampOf().
std::string LogUntil(std::string_view log, long long stamp);

// A random caller log of `lines` lines: the lines of calls in time order
// from the minute *minute on (mostly later, now and then earlier), with odd
// lines, fields, NULs, line ends and now and then a Ctrl-Z among them; the
// minutes lines have the default marker. With `mostly_common`, minutes
// fields not in the common whole form (blanks and up to seven digits) and
// line ends other than CR LF are rare.
std::string RandomCallerLog(std::mt19937& random, size_t lines, int* minute,
                            bool mostly_common = false);

}  // namespace tierlog::test
