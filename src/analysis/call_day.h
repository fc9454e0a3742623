// The day of a call, as the caller logs write its date (MM-DD-YY), and the
// stamps of whole minutes that bound the calls of a day: the ledger keeps its
// counts by these days, and a period is a run of them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/fixed_text.h"

namespace tierlog {

// A day as the number YYMMDD of its two-digit year, month and day, so that
// days compare as their CallStamps do (within one century, as the stamps).
// kUndatedDay stands for the calls of a dated line whose date is not in
// digits, which belong to no day.
using CallDay = int32_t;
inline constexpr CallDay kUndatedDay = 0;

// The days of `month` (1..12) of the two-digit `year`: every fourth year,
// 00 among them, is a leap year.
int DaysInMonth(int year, int month);

// The day of year, month and day, or kUndatedDay when they are no date.
CallDay DayOf(int year, int month, int day);

// The day before `day` (a date); 12-31-99 before 01-01-00, as the two-digit
// years go round.
CallDay PreviousDay(CallDay day);

// "MM-DD-YY"; "00-00-00" for kUndatedDay.
std::string DayText(CallDay day);

// The day of "MM-DD-YY", exactly eight characters of a date that exists;
// "00-00-00" gives kUndatedDay; nullopt for any other text.
std::optional<CallDay> DayFromText(std::string_view text);

// The CallStamps of the first and the last minute of `day` (YYMMDD0000 and
// YYMMDD2359).
double FirstStampOf(CallDay day);
double LastStampOf(CallDay day);

// A time of the clock as the number YYYYMMDDHHMM (the ledger's run times).
double ClockStamp(int year, int month, int day, int hour, int minute);

// Whether the clock's time `clock_stamp` (YYYYMMDDHHMM) is after the last
// minute of `day`, whose two-digit year is taken in the century that puts it
// nearest the clock's year (logs and clock within 50 years of each other).
bool ClockAfterDay(double clock_stamp, CallDay day);

// "MM-DD-YYYY (HH:MM)" of a whole clock stamp YYYYMMDDHHMM; the number where
// it is none.
std::string ClockStampText(double clock_stamp);

// The StampText "MM-DD-YY (HH:MM)" of a whole CallStamp of ten digits whose
// date and time exist; nullopt for any other stamp.
std::optional<StampText> StampTextOf(double stamp);

}  // namespace tierlog
