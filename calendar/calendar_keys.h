// What the keys of the calendar screen do to the day it shows, without the
// screen: the screen draws what this reports after each key.
#pragma once

#include <cstdint>

#include "calendar/lunar.h"

namespace calendar {

enum class KeyOutcome {
  refused,  // nothing changed; the screen neither redraws nor signals it
  moved,    // the shown day changed (or Enter toggled): redraw
  leave,    // Esc: back to the menu
};

class CalendarNavigator {
 public:
  // today is the system date as DOS gives it, with its weekday in
  // weekday_flags. The shown day starts as today; a today outside 1901..2002
  // starts the calendar at the nearest end of its range instead, since the
  // keys could not move a day that has no place in the calendar.
  explicit CalendarNavigator(const DateRecord& today);

  // key is a BIOS key word (scan code high, character low), extended keys
  // with a character byte of 0.
  KeyOutcome press(std::uint16_t key);

  const DateRecord& today() const { return today_; }
  DayNumber shown_number() const { return shown_number_; }
  DateRecord shown_date() const;

  // Enter shows today only when today lies inside the calendar.
  bool today_in_calendar() const;
  bool shown_after_today() const { return shown_number_ > today_number_; }
  // The count of rows 6 to 10: days from the shown day to today or back.
  DayNumber days_between() const;
  bool remembers_a_day() const { return remembered_number_ != 0; }

 private:
  KeyOutcome move_to(DayNumber n);
  KeyOutcome step_days(int days);
  KeyOutcome step_months(int months);
  KeyOutcome step_years(int years);
  KeyOutcome toggle_today();

  DateRecord today_;
  DayNumber today_number_;
  DayNumber shown_number_;
  DayNumber remembered_number_ = 0;  // 0: nothing remembered
};

}  // namespace calendar
