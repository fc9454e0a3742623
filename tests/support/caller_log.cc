// Caller-log text for tests.
#include "support/caller_log.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace tierlog::test {

// Call() adds its minutes line to this text, so the two forms differ in nothing else.
std::string CallWithoutMinutes(std::string_view stamp, int level) {
  return std::string(kCallSeparator) + std::string(stamp) +
         " Node 1  JOHN DOE  (2400) (N)  SPRINGFIELD\r\n" +
         "      Caller Security: " + std::to_string(level) + "\r\n";
}

std::string Call(std::string_view stamp, int level, int minutes) {
  return CallWithoutMinutes(stamp, level) + "      Minutes Used: " + std::to_string(minutes) +
         "\r\n";
}

// The size is tested before each call is added, so the log ends on a whole call and may run past
// `bytes` by part of one; 0 bytes gives an empty log.
std::string CallsOfSize(size_t bytes, int first_minute) {
  std::string log;
  for (int call = 0; log.size() < bytes; ++call) {
    const std::string stamp = StampAt(first_minute + call);
    // Calls 7, 57, 107 and so on lack the minutes line. Call 95 gets level 95 and 5 minutes.
    log +=
        call % 50 == 7 ? CallWithoutMinutes(stamp, call % 120) : Call(stamp, call % 120, call % 90);
  }
  return log;
}

std::string DatedLine(std::string_view stamp, std::string_view rest) {
  return std::string(stamp) + " " + std::string(rest);
}

// The field follows the colon directly and brings its own blank, as in " 20", so a test can also
// give a tab or nothing.
std::string SecurityLine(std::string_view field) {
  return "      Caller Security:" + std::string(field);
}

std::string MinutesLine(std::string_view field) {
  return "      Minutes Used:" + std::string(field);
}

// Months count 28 days (40320 minutes) here: 1500 gives "10-02-91 (01:00)" and 40320 gives
// "11-01-91 (00:00)". After three such months, at 120960, the stamps start again at 10-01-91, so
// they rise with `m` only below that.
std::string StampAt(int m) {
  // RandomCallerLog() can step its minute below 0, and a negative remainder would spoil the
  // two-digit fields.
  m = std::max(m, 0);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%02d-%02d-91 (%02d:%02d)", 10 + m / 40320 % 3,
                1 + m / 1440 % 28, m / 60 % 24, m % 60);
  return stamp;
}
// "10-15-91 (19:20)" gives 9110151920, which needs more than 32 bits. With the year in front,
// comparing numbers compares times. The line must have at least 15 characters, which is not
// checked here.
long long StampOf(std::string_view line) {
  auto two = [line](size_t at) { return (line[at] - '0') * 10 + (line[at + 1] - '0'); };
  return two(6) * 100000000LL + two(0) * 1000000LL + two(3) * 10000LL + two(10) * 100LL + two(13);
}

// The cut falls at the start of the dated line, so the separator before that call stays in. A
// stamp equal to `stamp` is kept, and everything after the cut goes, earlier stamps included.
std::string LogUntil(std::string_view log, long long stamp) {
  for (size_t start = 0; start < log.size();) {
    size_t end = log.find("\r\n", start);
    if (end == std::string_view::npos) end = log.size();
    std::string_view line = log.substr(start, end - start);
    // The length test comes first and keeps line[2] and the reads in StampOf() within the line.
    if (line.size() >= 16 && line[2] == '-' && StampOf(line) > stamp) {
      return std::string(log.substr(0, start));
    }
    start = end + 2;
  }
  return std::string(log);
}

// Every choice draws from `random`, so the same generator state and *minute give the same log, and
// adding or moving a draw changes the logs of existing seeds.
std::string RandomCallerLog(std::mt19937& random, size_t lines, int* minute, bool mostly_common) {
  auto pick = [&random](const auto& choices) { return choices[random() % std::size(choices)]; };
  const std::string_view kSecurityFields[] = {" 20",  " 10",  " 255", " 999", " -5",  " 2.5", "",
                                              " 1E9", " abc", " 1 2", "\t7",  " 007", " 3.5"};
  const std::string_view kCommonMinutesFields[] = {" 18", " 1", "", "  ", " 0012", " 9999999"};
  const std::string_view kMinutesFields[] = {" 18",  " 1",    " 12.5", " 0.5",      " -3",
                                             "",     "  ",    " 1 5",  " 16777217", " 7 ",
                                             " 5\t", " &H1F", " 1E3",  " 2.5E1",    " 0012"};
  // Fields that soon end the run, rarely.
  const std::string_view kRareMinutesFields[] = {" 2147483648", " 1E39", " 1E999", " 99999999"};
  const std::string_view kTails[] = {" Node 1  JOHN SMITH  (14400) (74)  Akron, OH",
                                     " Node 2  NEW USER  Erie, PA",
                                     " Node 1  System Off-Line",
                                     " NE Of NEW USE",
                                     "",
                                     " Off NEW USER"};
  const std::string_view kOthers[] = {"      Read Messages: 85 in Conference 1",
                                      "      Minutes Use",
                                      "      Caller Securit",
                                      "",
                                      "*",
                                      "10-",
                                      "x-y",
                                      "      Min 5",
                                      "*1-15-91 (19:20)"};
  // CR LF fills four of the eight places and so gets half the picks. The last entry gives its
  // length because a NUL would otherwise end it.
  const std::string_view kLineEnds[] = {"\r\n", "\r\n", "\r\n", "\r\n",
                                        "\r",   "\n\r", "\n",   std::string_view("\r\0\n", 3)};
  std::string log;
  for (size_t i = 0; i < lines; ++i) {
    std::string line;
    // Asterisks, dated, security and minutes lines get one case in eight each; the other half are
    // odd lines.
    switch (random() % 8) {
      case 0: line = std::string(79, '*'); break;
      case 1: {
        *minute += static_cast<int>(random() % 40) - 5;  // mostly later
        line = StampAt(*minute);
        // The stamp is damaged before the tail is added, so only the stamp suffers. Blanking comes
        // before cutting, while the line still has its 16 characters and the remainder has a
        // divisor above 0.
        if (random() % 16 == 0) line[random() % line.size()] = ' ';
        if (random() % 16 == 0) line.resize(random() % line.size());
        line += pick(kTails);
        break;
      }
      case 2: line = "      Caller Security:" + std::string(pick(kSecurityFields)); break;
      case 3:
        line = "      Minutes Used:";
        if (random() % (mostly_common ? 500 : 200) == 0) {
          line += pick(kRareMinutesFields);
        } else {
          line += mostly_common && random() % 100 != 0 ? pick(kCommonMinutesFields)
                                                       : pick(kMinutesFields);
        }
        break;
      default: line = pick(kOthers); break;
    }
    // The + 1 allows a NUL at the very end and keeps the divisor above 0 for an empty line.
    if (random() % 64 == 0) line.insert(random() % (line.size() + 1), 1, '\0');
    log += line;
    log += mostly_common && random() % 50 != 0 ? std::string_view("\r\n") : pick(kLineEnds);
  }
  if (random() % 32 == 0) log.insert(random() % (log.size() + 1), 1, '\x1a');
  return log;
}

}  // namespace tierlog::test
