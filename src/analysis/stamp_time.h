// The time a call's stamp stands for, for the checks that tell when the
// history's rule is about to lose or double calls: how far a stamp of a log
// lies before the newest one read above it, and whether it lies ahead of the
// run's own clock.
#pragma once

#include <cstdint>
#include <limits>

#include "common/fixed_text.h"

namespace tierlog {

// A minute of the calendar, with a four-digit year.
struct CalendarMinute {
  int year = 0;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;   // 0..23
  int minute = 0;
};

// The minutes from 01-01-1970 (00:00) to `minute` (below 0 before it), on
// the Gregorian calendar; its fields must form a date.
int64_t MinuteNumber(const CalendarMinute& minute);
// The minute whose MinuteNumber() is `number`.
CalendarMinute MinuteOfNumber(int64_t number);

// The time of `stamp`, a CallStamp (the number YYMMDDHHMM), in minutes as
// MinuteNumber() counts them, its two-digit year read as the year of the
// hundred from `first_year` on that ends in those digits. Any number is
// taken, so that a stamp made of fields that are no date still has a time
// that follows the order of the numbers: below 0 as 0, from 10^10 on as
// 9999999999, a fraction cut off; then a month of 00 or a day of 00 as the
// first of its year or month, and a month, day, hour or minute beyond its
// range as the last minute of the year, month, day or hour it stands in.
int64_t StampMinutes(double stamp, int first_year);

// Whether `earlier`, a stamp whose number is below that of `later`, lies
// more than an hour (60 minutes) before it. The two-digit years are read as
// 19YY: the rule of the history orders stamps by their numbers, so a line of
// the year 00 after lines of 99 is one that it passes over, 99 years before
// them, and this says so.
bool MoreThanAnHourBefore(double earlier, double later);

// The run's own local time and an hour more: the latest a node's clock may
// stand (the hour leaves room for a change of the clock and for logs read
// from another machine). A stamp's two-digit year is read as the year that
// ends in those digits nearest the run's year: from 50 years before it to 49
// after. A stamp from 10^10 on, beyond every date of the form, is ahead
// whatever the clock; one below 0 never is.
class ClockBound {
 public:
  ClockBound() = default;  // no clock: no stamp is ahead
  explicit ClockBound(const CalendarMinute& now);

  // Whether `stamp` lies more than an hour after the clock. Comparisons of
  // numbers first, each a branch that a run of stamps takes the same way:
  // two for a stamp of the hundred years of the clock and before it, as
  // most are; the calendar only for those whose number is above the
  // clock's and of its hundred, or of the next.
  bool IsAhead(double stamp) const {
    if (stamp > clock_number_) {
      if (stamp < later_end_ || stamp >= kBeyondDates) return IsAheadByCalendar(stamp);
    } else if (stamp < wrapped_end_) {
      return IsAheadByCalendar(stamp);
    }
    return false;
  }

  // For the largest stamp so far of a stretch of dated lines, `newest`, not
  // ahead: the number above which a larger stamp may be, so that a scanner
  // tests no more than that of each new largest stamp. (Between the clock's
  // number and the next hundred years, and below 0, each is to be tested.)
  double NextTest(double newest) const {
    if (!(newest >= wrapped_end_)) return newest;
    if (newest <= clock_number_) return clock_number_;
    if (newest < later_end_) return newest;
    if (newest < kBeyondDates) return kBelowBeyond;
    return newest;
  }

  // The run's clock as a dated line shows it: "MM-DD-YY (HH:MM)".
  const StampText& clock_text() const { return clock_text_; }

  // MoreThanAnHourBefore() with the two-digit years read as this bound reads
  // them, nearest the run's year: whether `earlier` is before `later` in
  // time, and not only by the order of the numbers.
  bool MoreThanAnHourBefore(double earlier, double later) const {
    return StampMinutes(later, first_year_) - StampMinutes(earlier, first_year_) > 60;
  }

 private:
  static constexpr double kBeyondDates = 1e10;
  // Below 1e10, above every stamp of ten digits: a fraction above it is no
  // later a date.
  static constexpr double kBelowBeyond = 9999999999.5;
  static constexpr double kInfinity = std::numeric_limits<double>::infinity();

  bool IsAheadByCalendar(double stamp) const;

  // The bound as a CallStamp: stamps of the same hundred years above it are
  // ahead, up to `later_end_`, where the stamps of the hundred years before
  // begin; with the bound in the earlier of the two hundreds the window of
  // years spans, every stamp below `wrapped_end_` is of the later one.
  double clock_number_ = kInfinity;
  double later_end_ = kInfinity;
  double wrapped_end_ = -kInfinity;
  int first_year_ = 0;  // the earliest year a two-digit year is read as
  int64_t bound_ = 0;   // the clock and an hour, in minutes
  StampText clock_text_;
};

}  // namespace tierlog
