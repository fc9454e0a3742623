// Days of calls.
#include "analysis/call_day.h"

#include <cmath>

namespace tierlog {
namespace {

// Two digits of `text` at `at`; -1 when they are not digits.
int TwoDigits(std::string_view text, size_t at) {
  // Reads two characters without a bounds check, so `at + 1` must lie within `text`; DayFromText()
  // checks for eight characters before it calls.
  const char a = text[at];
  const char b = text[at + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
  return (a - '0') * 10 + (b - '0');
}

// `value` must be 0..99: a larger one would give a first character that is no digit.
void PutTwoDigits(int value, std::string* text) {
  text->push_back(static_cast<char>('0' + value / 10));
  text->push_back(static_cast<char>('0' + value % 10));
}

}  // namespace

int DaysInMonth(int year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // With no days in such a month, DayOf() refuses every day of it without a month test of its own.
  if (month < 1 || month > 12) return 0;
  if (month == 2 && year % 4 == 0) return 29;
  return kDays[month - 1];
}

CallDay DayOf(int year, int month, int day) {
  if (year < 0 || year > 99 || day < 1 || day > DaysInMonth(year, month)) return kUndatedDay;
  // Leading zeros drop out of the number: 01-01-00 becomes 101.
  return year * 10000 + month * 100 + day;
}

CallDay PreviousDay(CallDay day) {
  int year = day / 10000;
  int month = day / 100 % 100;
  if (day % 100 > 1) return day - 1;
  if (--month == 0) {
    month = 12;
    // Adding 99 steps back one year without going below zero: 94 gives 93, and 0 gives 99.
    year = (year + 99) % 100;
  }
  // From 940301 the month is now 2, which has 28 days in 94, hence 940228. kUndatedDay comes out
  // as itself, since month -1 has no days.
  return DayOf(year, month, DaysInMonth(year, month));
}

std::string DayText(CallDay day) {
  std::string text;
  PutTwoDigits(day / 100 % 100, &text);
  text.push_back('-');
  PutTwoDigits(day % 100, &text);
  text.push_back('-');
  PutTwoDigits(day / 10000 % 100, &text);
  return text;
}

std::optional<CallDay> DayFromText(std::string_view text) {
  if (text.size() != 8 || text[2] != '-' || text[5] != '-') return std::nullopt;
  const int month = TwoDigits(text, 0);
  const int day = TwoDigits(text, 3);
  const int year = TwoDigits(text, 6);
  if (month < 0 || day < 0 || year < 0) return std::nullopt;
  // Taken before DayOf(), whose kUndatedDay means "no date" and becomes nullopt below.
  if (month == 0 && day == 0 && year == 0) return kUndatedDay;
  const CallDay found = DayOf(year, month, day);
  if (found == kUndatedDay) return std::nullopt;
  return found;
}

// Widened before the product: 940301 * 10000 is beyond 32 bits.
double FirstStampOf(CallDay day) { return static_cast<double>(int64_t{day} * 10000); }

double LastStampOf(CallDay day) { return static_cast<double>(int64_t{day} * 10000 + 2359); }

double ClockStamp(int year, int month, int day, int hour, int minute) {
  return static_cast<double>((((int64_t{year} * 100 + month) * 100 + day) * 100 + hour) * 100 +
                             minute);
}

bool ClockAfterDay(double clock_stamp, CallDay day) {
  const int64_t clock_year = static_cast<int64_t>(clock_stamp / 1e8);
  // First the clock's own century, then at most one step of 100 years. For a clock in 2027 and
  // year 94, 2094 is above 2077 and becomes 1994; for 1999 and year 00, 1900 is not above 1949 and
  // becomes 2000.
  int64_t year = clock_year - clock_year % 100 + day / 10000;
  if (year > clock_year + 50) year -= 100;
  if (year <= clock_year - 50) year += 100;
  return clock_stamp > static_cast<double>((year * 10000 + day % 10000) * 10000 + 2359);
}

std::string ClockStampText(double clock_stamp) {
  // Written as a negated range so that NaN fails it too, before the cast to an integer.
  if (!(clock_stamp >= 0 && clock_stamp < 1e12) || std::floor(clock_stamp) != clock_stamp) {
    return std::to_string(clock_stamp);
  }
  const int64_t whole = static_cast<int64_t>(clock_stamp);
  // 199403300415 / 10000 is 19940330, and the remainder by 1000000 leaves the day 940330.
  std::string text = DayText(static_cast<CallDay>(whole / 10000 % 1000000));
  // The year in full in place of its last two digits.
  text.replace(6, 2, std::to_string(whole / 100000000));
  text += " (";
  PutTwoDigits(static_cast<int>(whole / 100 % 100), &text);
  text.push_back(':');
  PutTwoDigits(static_cast<int>(whole % 100), &text);
  return text + ")";
}

std::optional<StampText> StampTextOf(double stamp) {
  if (!(stamp >= 0 && stamp <= 9999999999.0) || std::floor(stamp) != stamp) return std::nullopt;
  const int64_t whole = static_cast<int64_t>(stamp);
  const int minute = static_cast<int>(whole % 100);
  const int hour = static_cast<int>(whole / 100 % 100);
  const CallDay day = static_cast<CallDay>(whole / 10000);
  const CallDay date = DayOf(day / 10000, day / 100 % 100, day % 100);
  // Stamp 0 ends here as well, as its date part is kUndatedDay.
  if (minute > 59 || hour > 23 || date == kUndatedDay || date != day) {
    return std::nullopt;
  }
  std::string text = DayText(day) + " (";
  PutTwoDigits(hour, &text);
  text.push_back(':');
  PutTwoDigits(minute, &text);
  text.push_back(')');
  return StampText(text);
}

}  // namespace tierlog
