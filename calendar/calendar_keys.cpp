/*
 * Turns one BIOS key word at a time into a movement of the shown day. press maps the key to an
 * Action, and a step method then refuses it or passes a new day number to move_to. Day and week
 * steps work on the number itself, while month and year steps go through a DateRecord and back.
 * The state is today, which stays fixed, the shown day, which stays inside the calendar, and the
 * day that Enter remembers.
 */
#include "calendar/calendar_keys.h"

#include <algorithm>

#include "common/keys.h"

namespace calendar {
namespace {

// Character keys, compared by their character byte so that the keypad's
// "+", "-" and Enter count like the main ones.
constexpr char character_of(std::uint16_t key) {
  return static_cast<char>(key & 0xFF);
}
// These are constexpr because action_of_character uses them as case labels.
constexpr char CHAR_ENTER = character_of(qivo::KEY_ENTER);
constexpr char CHAR_ESC = character_of(qivo::KEY_ESC);
constexpr char CHAR_BACKSPACE = character_of(qivo::KEY_BACKSPACE);

constexpr int DAYS_IN_WEEK = 7;

enum class Action {
  none,
  next_day,
  previous_day,
  next_week,
  previous_week,
  next_month,
  previous_month,
  next_year,
  previous_year,
  toggle_today,
  leave
};

// Extended keys are compared as whole words (read_key clears the 0xE0 byte of
// the enhanced keyboard).
Action action_of_extended_key(std::uint16_t key) {
  switch (key) {
    case qivo::KEY_RIGHT:
      return Action::next_day;
    case qivo::KEY_LEFT:
      return Action::previous_day;
    case qivo::KEY_UP:
      return Action::next_month;
    case qivo::KEY_DOWN:
      return Action::previous_month;
    case qivo::KEY_PGUP:
      return Action::next_year;
    case qivo::KEY_PGDN:
      return Action::previous_year;
    default:
      return Action::none;
  }
}

// Case gives the direction: a capital letter steps forward and the small one back.
Action action_of_character(char c) {
  switch (c) {
    case ' ':
    case '+':
    case 'D':
      return Action::next_day;
    case CHAR_BACKSPACE:
    case '-':
    case 'd':
      return Action::previous_day;
    case 'W':
      return Action::next_week;
    case 'w':
      return Action::previous_week;
    case 'M':
      return Action::next_month;
    case 'm':
      return Action::previous_month;
    case 'Y':
      return Action::next_year;
    case 'y':
      return Action::previous_year;
    case CHAR_ENTER:
      return Action::toggle_today;
    case CHAR_ESC:
      return Action::leave;
    default:
      return Action::none;
  }
}

Action action_of(std::uint16_t key) {
  const char c = character_of(key);
  // A character byte of 0 marks an extended key, whose meaning lies in the scan code, so the whole
  // word is passed on.
  return c == 0 ? action_of_extended_key(key) : action_of_character(c);
}

// A day number of 0, which a year before 1901 yields, becomes 1, and 2003-01-01, number 37256,
// becomes 37255.
DayNumber clamp_to_calendar(DayNumber n) {
  return std::clamp(n, FIRST_DAY_NUMBER, LAST_DAY_NUMBER);
}

}  // namespace

// today_number_ keeps its unclamped value so that days_between counts from the real date. The
// initialisers follow the declaration order of the members, which matters because each number is
// computed from the member before it.
CalendarNavigator::CalendarNavigator(const DateRecord& today)
    : today_(today),
      today_number_(day_number_from_date(today)),
      shown_number_(clamp_to_calendar(today_number_)) {}

DateRecord CalendarNavigator::shown_date() const {
  DateRecord date;
  date_from_day_number(shown_number_, date);
  return date;
}

bool CalendarNavigator::today_in_calendar() const {
  return today_.year >= FIRST_YEAR && today_.year <= LAST_YEAR;
}

// Day numbers are unsigned, so the smaller is always taken from the larger; equal days give 0.
DayNumber CalendarNavigator::days_between() const {
  return shown_after_today() ? shown_number_ - today_number_ : today_number_ - shown_number_;
}

KeyOutcome CalendarNavigator::press(std::uint16_t key) {
  switch (action_of(key)) {
    case Action::next_day:
      return step_days(1);
    case Action::previous_day:
      return step_days(-1);
    case Action::next_week:
      return step_days(DAYS_IN_WEEK);
    case Action::previous_week:
      return step_days(-DAYS_IN_WEEK);
    case Action::next_month:
      return step_months(1);
    case Action::previous_month:
      return step_months(-1);
    case Action::next_year:
      return step_years(1);
    case Action::previous_year:
      return step_years(-1);
    case Action::toggle_today:
      return toggle_today();
    case Action::leave:
      return KeyOutcome::leave;
    case Action::none:
      break;
  }
  return KeyOutcome::refused;
}

// n must already lie in the calendar, since nothing is checked here. Forgetting the remembered day
// means that the next Enter stores the day reached by this step.
KeyOutcome CalendarNavigator::move_to(DayNumber n) {
  shown_number_ = n;
  remembered_number_ = 0;
  return KeyOutcome::moved;
}

// A step that would leave the calendar is refused as a whole: "W" six days
// before the end does not stop at the last day.
KeyOutcome CalendarNavigator::step_days(int days) {
  if (days > 0 && shown_number_ + static_cast<DayNumber>(days) > LAST_DAY_NUMBER)
    return KeyOutcome::refused;
  // The bound is added to rather than subtracting from the shown day, which would wrap in unsigned
  // arithmetic. For "w" the limit is 1 + 7 = 8: day 8 moves to day 1, and day 7 is refused.
  if (days < 0 && shown_number_ < FIRST_DAY_NUMBER + static_cast<DayNumber>(-days))
    return KeyOutcome::refused;
  return move_to(static_cast<DayNumber>(static_cast<int>(shown_number_) + days));
}

// Month and year steps keep the day of the month and count the day number
// afresh, so 31 January plus a month is 3 March (2 March in a leap year).
KeyOutcome CalendarNavigator::step_months(int months) {
  DateRecord date = shown_date();
  if (months > 0) {
    // Only the sign of months is used, so a call moves by one month whatever its size. The two
    // guards are the only range check needed, because a day beyond the end of a month spills into
    // the next one and December has 31 days: 31 October 2002 plus a month counts as 1 December
    // 2002.
    if (date.month == 12 && date.year == LAST_YEAR) return KeyOutcome::refused;
    if (date.month == 12) {
      date.month = 1;
      ++date.year;
    } else {
      ++date.month;
    }
  } else {
    if (date.month == 1 && date.year == FIRST_YEAR) return KeyOutcome::refused;
    if (date.month == 1) {
      date.month = 12;
      --date.year;
    } else {
      --date.month;
    }
  }
  return move_to(day_number_from_date(date));
}

KeyOutcome CalendarNavigator::step_years(int years) {
  DateRecord date = shown_date();
  if (years > 0 && date.year == LAST_YEAR) return KeyOutcome::refused;
  if (years < 0 && date.year == FIRST_YEAR) return KeyOutcome::refused;
  date.year = static_cast<std::uint16_t>(date.year + years);
  // 29 February 2000 plus a year is counted as 29 February 2001, which is the number of 1 March
  // 2001.
  return move_to(day_number_from_date(date));
}

KeyOutcome CalendarNavigator::toggle_today() {
  if (!today_in_calendar()) return KeyOutcome::refused;
  // 0 can stand for nothing remembered because valid day numbers start at 1. The first Enter
  // stores the shown day and the second restores it; if today was already shown, the result is
  // still moved although the day is the same.
  if (remembered_number_ != 0) {
    shown_number_ = remembered_number_;
    remembered_number_ = 0;
  } else {
    remembered_number_ = shown_number_;
    shown_number_ = today_number_;
  }
  return KeyOutcome::moved;
}

}  // namespace calendar
