// Prints the Gregorian and lunar date of every day the calendar knows, one day
// a line: "n yyyy-mm-dd lunar_year lunar_month leap lunar_day", leap being 1 for
// a leap month and 0 otherwise. The cross-check compares these lines with
// independent calendars.
#include <cstdio>

#include "calendar/lunar.h"

int main() {
  using namespace calendar;
  for (DayNumber n = FIRST_DAY_NUMBER; n <= LAST_DAY_NUMBER; ++n) {
    DateRecord date;
    DateRecord lunar;
    date_from_day_number(n, date);
    lunar_from_day_number(n, lunar);
    const int leap = lunar.weekday_flags >= LEAP_MONTH_FLAG ? 1 : 0;
    if (std::printf("%u %04u-%02u-%02u %u %u %d %u\n", n, date.year, date.month, date.day,
                    lunar.year, lunar.month, leap, lunar.day) < 0)
      return 1;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
