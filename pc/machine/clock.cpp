#include "pc/machine/clock.h"

#include <algorithm>

#include "pc/host/host_clocks.h"

namespace pc {
namespace {

constexpr int64_t SECONDS_PER_DAY = 86'400;
constexpr uint64_t LONGEST_REST_MS = 50;
// 1970-01-01 was a Thursday.
constexpr int64_t EPOCH_WEEKDAY = 4;

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar
// (after H. Hinnant's days_from_civil).
int64_t days_from_civil(int64_t year, int month, int day) {
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t year_of_era = year - era * 400;
  const int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146'097 + day_of_era - 719'468;
}

DosDate civil_from_days(int64_t days) {
  days += 719'468;
  const int64_t era = (days >= 0 ? days : days - 146'096) / 146'097;
  const int64_t day_of_era = days - era * 146'097;
  const int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36'524 - day_of_era / 146'096) / 365;
  const int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t shifted_month = (5 * day_of_year + 2) / 153;
  const int day = static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
  const int month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
  const int64_t year = year_of_era + era * 400 + (month <= 2);
  return DosDate{static_cast<int>(year), month, day};
}

int64_t floor_div(int64_t a, int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace

HostClock::HostClock(HostClocks& host) : host_(host), start_ms_(host.monotonic_ms()) {}

uint64_t HostClock::now_ms() {
  return skipped_ms_ + (host_.monotonic_ms() - start_ms_);
}

void HostClock::advance(uint64_t ms) {
  // Programs poll in tight loops; give the host a rest between polls.
  host_.sleep_ms(std::min(ms, LONGEST_REST_MS));
}

RealTimeClock::RealTimeClock(Clock& clock, const DosDate& date, const DosTime& time)
    : clock_(clock),
      boot_seconds_(days_from_civil(date.year, date.month, date.day) * SECONDS_PER_DAY +
                    time.hour * 3600 + time.minute * 60 + time.second) {}

int64_t RealTimeClock::seconds() {
  return boot_seconds_ + static_cast<int64_t>(clock_.now_ms() / 1000);
}

DosDate RealTimeClock::date() {
  return civil_from_days(floor_div(seconds(), SECONDS_PER_DAY));
}

DosTime RealTimeClock::time() {
  const uint64_t ms = clock_.now_ms();
  const int64_t now = seconds();
  const int64_t of_day = now - floor_div(now, SECONDS_PER_DAY) * SECONDS_PER_DAY;
  return DosTime{static_cast<int>(of_day / 3600), static_cast<int>(of_day / 60 % 60),
                 static_cast<int>(of_day % 60), static_cast<int>((ms % 1000) / 10)};
}

int RealTimeClock::weekday() {
  const int64_t days = floor_div(seconds(), SECONDS_PER_DAY);
  return static_cast<int>(((days + EPOCH_WEEKDAY) % 7 + 7) % 7);
}

}  // namespace pc
