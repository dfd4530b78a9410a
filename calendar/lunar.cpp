/*
 * Converts between day numbers, Gregorian dates and lunar dates, and builds the GB2312 texts for
 * them. The day number is the hub: a Gregorian date is first counted into a number, and the lunar
 * date is then found by walking the month-length table from its start. A year of 0 marks a record
 * without a date, and the date formatters turn it into an empty string. format_calendar_line
 * chains all of this for one screen row.
 */
#include "calendar/lunar.h"

#include <string_view>

#include "pc/machine/charset.h"

namespace calendar {
namespace {

// February has its common length here; month_length supplies the 29.
constexpr std::array<std::uint8_t, 12> MONTH_LENGTHS = {31, 28, 31, 30, 31, 30,
                                                        31, 31, 30, 31, 30, 31};

// Texts as written; converted to GB2312 once, on first use.
constexpr std::array<std::string_view, 10> DIGITS = {"○",  "一", "二", "三", "四",
                                                     "五", "六", "七", "八", "九"};
constexpr std::array<std::string_view, 10> STEMS = {"甲", "乙", "丙", "丁", "戊",
                                                    "己", "庚", "辛", "壬", "癸"};
constexpr std::array<std::string_view, 12> BRANCHES = {"子", "丑", "寅", "卯", "辰", "巳",
                                                       "午", "未", "申", "酉", "戌", "亥"};
constexpr std::array<std::string_view, 12> ANIMALS = {"鼠", "牛", "虎", "兔", "龙", "蛇",
                                                      "马", "羊", "猴", "鸡", "狗", "猪"};
// Indexed by month number 2 to 12 and by the units 1 to 9 of a day. Months 11 and 12 have names of
// their own, and month 1 is replaced in lunar_month_name.
constexpr std::array<std::string_view, 13> LUNAR_NUMERALS = {
    "○", "一", "二", "三", "四", "五", "六", "七", "八", "九", "十", "冬", "腊"};

template <std::size_t N>
std::array<std::string, N> to_gb(const std::array<std::string_view, N>& utf8) {
  std::array<std::string, N> out;
  for (std::size_t i = 0; i < N; ++i) out[i] = pc::gb(utf8[i]);
  return out;
}

struct GbTexts {
  std::array<std::string, 10> digits = to_gb(DIGITS);
  std::array<std::string, 10> stems = to_gb(STEMS);
  std::array<std::string, 12> branches = to_gb(BRANCHES);
  std::array<std::string, 12> animals = to_gb(ANIMALS);
  std::array<std::string, 13> lunar_numerals = to_gb(LUNAR_NUMERALS);
  std::string year = pc::gb("年");
  std::string month = pc::gb("月");
  std::string day = pc::gb("日");
  std::string week = pc::gb("星期");
  std::string leap = pc::gb("闰");
  std::string first_month = pc::gb("正");
  std::string early = pc::gb("初");     // days 1..10
  std::string ten = pc::gb("十");       // days 11..19, and the units of 10, 20, 30
  std::string twenty = pc::gb("二");    // day 20
  std::string twenties = pc::gb("廿");  // days 21..29
  std::string thirty = pc::gb("三");    // day 30
};

const GbTexts& texts() {
  // A local static is built on the first call and lives until the program ends, so the references
  // handed out stay valid.
  static const GbTexts t;
  return t;
}

bool is_leap_year(unsigned year) {
  // The simple rule is enough from 1901 to 2099, where the only century year, 2000, is a leap
  // year.
  return year % 4 == 0;
}

unsigned month_length(unsigned year, unsigned month) {
  if (month == 2 && is_leap_year(year)) return 29;
  return MONTH_LENGTHS[month - 1];
}

unsigned year_length(unsigned year) {
  return is_leap_year(year) ? 366 : 365;
}

bool is_valid_day_number(DayNumber n) {
  return n >= FIRST_DAY_NUMBER && n <= LAST_DAY_NUMBER;
}

std::uint8_t weekday_of(DayNumber n) {
  // Day 1, 1901-01-01, gives 2, a Tuesday.
  return static_cast<std::uint8_t>((n + 1) % 7);
}

void clear_date(DateRecord& date) {
  date.weekday_flags = 0;
  date.day = 0;
  date.month = 0;
  date.year = 0;
}

// Counter k of the month-length bits.
bool is_short_lunar_month(unsigned counter) {
  // Counter 1 is bit 1 of byte 0x6A, which is set, so that month has 29 days; counter 9 is bit 1
  // of byte 0x45, which is clear, so that one has 30.
  return (LUNAR_MONTH_BITS[counter / 8] >> (counter % 8)) & 1;
}

unsigned leap_month_of(unsigned lunar_year) {
  // There is no bounds check; the year must be 1900 to 2002, which the walk over valid day numbers
  // keeps to.
  return LUNAR_LEAP_MONTH[lunar_year - LUNAR_TABLE_FIRST_YEAR];
}

std::string day_tens(unsigned day) {
  const GbTexts& t = texts();
  if (day <= 10) return t.early;
  if (day < 20) return t.ten;
  if (day == 20) return t.twenty;
  if (day < 30) return t.twenties;
  return t.thirty;
}

std::string day_units(unsigned day) {
  const GbTexts& t = texts();
  return day % 10 == 0 ? t.ten : t.lunar_numerals[day % 10];
}

std::string lunar_month_name(unsigned month) {
  const GbTexts& t = texts();
  return month == 1 ? t.first_month : t.lunar_numerals[month];
}

std::string two_digits(unsigned value) {
  // Only the last two digits survive: 2001 gives "01".
  return {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

}  // namespace

DayNumber day_number_from_date(const DateRecord& date) {
  if (date.year < FIRST_YEAR || date.month < 1 || date.month > 12) return 0;
  const unsigned years = date.year - FIRST_YEAR;
  // years / 4 counts the leap days of completed years only; that of the current year comes in
  // through month_length. For 2002-12-31 this is 36865 + 25 = 36890, and 334 days of earlier
  // months plus 31 make 37255.
  DayNumber n = 365 * years + years / 4;
  for (unsigned m = 1; m < date.month; ++m) n += month_length(date.year, m);
  return n + date.day;
}

void date_from_day_number(DayNumber n, DateRecord& date) {
  if (!is_valid_day_number(n)) {
    clear_date(date);
    return;
  }
  date.weekday_flags = weekday_of(n);
  unsigned year = FIRST_YEAR;
  // rest stays 1-based, so the loops subtract only while it exceeds the length: 365 remains 31
  // December 1901, and 366 leaves 1 in 1902.
  DayNumber rest = n;
  while (rest > year_length(year)) rest -= year_length(year++);
  unsigned month = 1;
  while (rest > month_length(year, month)) rest -= month_length(year, month++);
  date.year = static_cast<std::uint16_t>(year);
  date.month = static_cast<std::uint8_t>(month);
  date.day = static_cast<std::uint8_t>(rest);
}

void lunar_from_day_number(DayNumber n, DateRecord& lunar) {
  if (!is_valid_day_number(n)) {
    clear_date(lunar);
    return;
  }
  // Day n = 1 is the 11th day of the 11th month of lunar year 1900.
  unsigned year = LUNAR_TABLE_FIRST_YEAR;
  unsigned counter = 11;  // month in the year, leap month counted where it falls
  DayNumber rest = n + 10;
  // Months passed since the start of the bit table. It runs on across years, whereas counter
  // restarts at 1.
  unsigned consumed = 0;
  unsigned length = 0;
  unsigned leap_month = 0;
  for (;;) {
    // Length and leap month are read before the exit test, so after the loop both belong to the
    // month that was found.
    length = is_short_lunar_month(consumed + 1) ? 29 : 30;
    leap_month = leap_month_of(year);
    if (rest <= length) break;
    rest -= length;
    ++consumed;
    // A year with a leap month has 13 counters, so counter 12 is followed by 13 there and by a new
    // year otherwise.
    if (counter < 12 || (counter == 12 && leap_month != 0)) {
      ++counter;
    } else {
      ++year;
      counter = 1;
    }
  }
  unsigned flags = weekday_of(n);
  if (length == 30) flags += LONG_MONTH_FLAG;
  unsigned month = counter;
  // Turns the counter back into a month number. With leap month 4, as in 2001, counter 4 is the
  // ordinary 4th month, 5 is the leap 4th and 6 is the 5th.
  if (leap_month != 0 && leap_month < counter) {
    if (counter == leap_month + 1) flags += LEAP_MONTH_FLAG;
    month = counter - 1;
  }
  // The largest sum is 6 + 10 + 100 = 116, which fits the byte.
  lunar.weekday_flags = static_cast<std::uint8_t>(flags);
  lunar.year = static_cast<std::uint16_t>(year);
  lunar.month = static_cast<std::uint8_t>(month);
  lunar.day = static_cast<std::uint8_t>(rest);
}

std::string format_gregorian_date(const DateRecord& date) {
  if (date.year == 0) return {};
  const GbTexts& t = texts();
  return std::to_string(date.year) + t.year + std::to_string(date.month) + t.month +
         std::to_string(date.day) + t.day;
}

std::string format_weekday(const DateRecord& date) {
  // Both flags are multiples of 10, so the remainder is the bare weekday.
  const unsigned weekday = date.weekday_flags % 10;
  if (weekday > 6) return {};
  const GbTexts& t = texts();
  return t.week + (weekday == 0 ? t.day : t.digits[weekday]);
}

std::string format_lunar_date(const DateRecord& lunar) {
  // A record that did not come from the conversion could carry any month or
  // day; such a record has no lunar text rather than a read past a table.
  if (lunar.year == 0 || lunar.month < 1 || lunar.month > 12 || lunar.day < 1 || lunar.day > 30)
    return {};
  const GbTexts& t = texts();
  // The stems repeat every 10 years, the branches and animals every 12. For 2001, 2007 % 10 = 7
  // picks 辛 and 2009 % 12 = 5 picks 巳 and 蛇.
  const unsigned cycle = lunar.year + 8;
  std::string text = t.stems[(lunar.year + 6) % 10] + t.branches[cycle % 12];
  text += '(' + two_digits(lunar.year) + t.animals[cycle % 12] + ')' + t.year;
  // Weekday and long-month flag reach 16 at most, so 100 or more means a leap month. Its name
  // carries 闰 in front and omits 月.
  if (lunar.weekday_flags >= LEAP_MONTH_FLAG)
    text += t.leap + lunar_month_name(lunar.month);
  else
    text += lunar_month_name(lunar.month) + t.month;
  return text + day_tens(lunar.day) + day_units(lunar.day);
}

std::string format_calendar_line(const DateRecord& date) {
  constexpr std::size_t WEEKDAY_COLUMN = 15;
  constexpr std::size_t LUNAR_COLUMN = 22;
  if (date.year == 0) return {};
  std::string line = format_gregorian_date(date);
  // Widths are bytes, two for each Chinese character. A date with a four-digit year takes 12 to 14
  // bytes, and the weekday takes 6, ending at 21, so at least one blank follows each.
  if (line.size() < WEEKDAY_COLUMN) line.resize(WEEKDAY_COLUMN, ' ');
  line += format_weekday(date);
  if (line.size() < LUNAR_COLUMN) line.resize(LUNAR_COLUMN, ' ');
  DateRecord lunar;
  // A date outside the calendar gives a cleared lunar record and thus no lunar text.
  lunar_from_day_number(day_number_from_date(date), lunar);
  return line + format_lunar_date(lunar);
}

}  // namespace calendar
