// Stamps as minutes of the calendar.
#include "analysis/stamp_time.h"

#include <cstdio>

namespace tierlog {
namespace {

bool IsLeapYear(int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int64_t year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The days from 01-01-1970 to the date (the proleptic Gregorian calendar,
// counted in eras of 400 years, which all have the same days).
int64_t DayNumber(int64_t year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t year_of_era = year - era * 400;
  const int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

// The date of a day number of DayNumber().
CalendarMinute DateOfDay(int64_t days) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t day_of_era = days - era * 146097;
  const int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t shifted_month = (5 * day_of_year + 2) / 153;  // from March
  CalendarMinute date;
  date.day = static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
  date.month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
  date.year = static_cast<int>(year_of_era + era * 400 + (date.month <= 2 ? 1 : 0));
  return date;
}

}  // namespace

int64_t MinuteNumber(const CalendarMinute& minute) {
  return DayNumber(minute.year, minute.month, minute.day) * 1440 + minute.hour * 60 + minute.minute;
}

CalendarMinute MinuteOfNumber(int64_t number) {
  const int64_t day = number >= 0 ? number / 1440 : (number - 1439) / 1440;
  CalendarMinute minute = DateOfDay(day);
  const int64_t minute_of_day = number - day * 1440;
  minute.hour = static_cast<int>(minute_of_day / 60);
  minute.minute = static_cast<int>(minute_of_day % 60);
  return minute;
}

int64_t StampMinutes(double stamp, int first_year) {
  if (!(stamp >= 0)) stamp = 0;  // NaN too
  if (stamp > 9999999999.0) stamp = 9999999999.0;
  const auto digits = static_cast<int64_t>(stamp);
  const auto field = [digits](int64_t unit) { return static_cast<int>(digits / unit % 100); };
  const int two_digit_year = field(100000000);
  const int month = field(1000000);
  const int day = field(10000);
  const int hour = field(100);
  const int minute = field(1);
  const int first = ((first_year % 100) + 100) % 100;
  const int year = first_year + (two_digit_year - first + 100) % 100;
  // Each field beyond its range stands for an end of the unit it is in, so
  // that the times follow the order of the numbers.
  CalendarMinute time{year, month, day, hour, minute};
  if (month == 0) {
    time = {year, 1, 1, 0, 0};
  } else if (month > 12) {
    time = {year, 12, 31, 23, 59};
  } else if (day == 0) {
    time = {year, month, 1, 0, 0};
  } else if (day > DaysInMonth(year, month)) {
    time = {year, month, DaysInMonth(year, month), 23, 59};
  } else if (hour > 23) {
    time.hour = 23;
    time.minute = 59;
  } else if (minute > 59) {
    time.minute = 59;
  }
  return MinuteNumber(time);
}

bool MoreThanAnHourBefore(double earlier, double later) {
  return StampMinutes(later, 1900) - StampMinutes(earlier, 1900) > 60;
}

ClockBound::ClockBound(const CalendarMinute& now) : first_year_(now.year - 50) {
  bound_ = MinuteNumber(now) + 60;
  const CalendarMinute bound = MinuteOfNumber(bound_);
  const int bound_digits = ((bound.year % 100) + 100) % 100;
  clock_number_ =
      bound_digits * 1e8 + bound.month * 1e6 + bound.day * 1e4 + bound.hour * 1e2 + bound.minute;
  // The two-digit years from `first` on are the earlier hundred of the
  // window, those below it the later one.
  const int first = ((first_year_ % 100) + 100) % 100;
  if (first == 0) {
    later_end_ = kBeyondDates;
  } else if (bound_digits < first) {
    later_end_ = first * 1e8;
  } else {
    wrapped_end_ = first * 1e8;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%02d (%02d:%02d)", now.month % 100, now.day % 100,
                ((now.year % 100) + 100) % 100, now.hour % 100, now.minute % 100);
  clock_text_.Assign(text);
}

bool ClockBound::IsAheadByCalendar(double stamp) const {
  if (stamp >= kBeyondDates) return true;
  if (!(stamp >= 0)) return false;
  return StampMinutes(stamp, first_year_) > bound_;
}

}  // namespace tierlog
