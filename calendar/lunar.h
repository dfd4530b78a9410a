// Gregorian and Chinese lunar dates of the perpetual calendar, 1901-01-01 to
// 2002-12-31, and the GB2312 texts the calendar screen shows for a day.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace calendar {

// The date as the program keeps it, laid out as DOS functions 2Ah and 2Ch fill
// it. The conversions touch only weekday_flags, day, month and year.
struct DateRecord {
  std::uint8_t weekday_flags = 0;  // 0 = Sunday; + LONG_MONTH_FLAG, + LEAP_MONTH_FLAG
  std::uint8_t seconds = 0;
  std::uint8_t minutes = 0;  // CL
  std::uint8_t hours = 0;    // CH
  std::uint8_t day = 0;
  std::uint8_t month = 0;
  std::uint16_t year = 0;
};
static_assert(sizeof(DateRecord) == 8);

// Days counted from 1901-01-01 = 1. Only FIRST_DAY_NUMBER..LAST_DAY_NUMBER are
// dates the calendar can show; 0 and anything above mean no date. The type is
// wider than the 16 bits the range needs so that a system date in the 2080s
// cannot wrap around into the valid range.
using DayNumber = std::uint32_t;
inline constexpr DayNumber FIRST_DAY_NUMBER = 1;     // 1901-01-01
inline constexpr DayNumber LAST_DAY_NUMBER = 37255;  // 2002-12-31
inline constexpr std::uint16_t FIRST_YEAR = 1901;
inline constexpr std::uint16_t LAST_YEAR = 2002;

inline constexpr std::uint8_t LONG_MONTH_FLAG = 10;   // the lunar month has 30 days
inline constexpr std::uint8_t LEAP_MONTH_FLAG = 100;  // the lunar month is a leap month

// One bit per lunar month, in order, starting with the 11th month of lunar
// year 1900 as month counter 1: counter k is bit (k % 8) of byte (k / 8), bit 0
// least significant. Set = 29 days, clear = 30 days. Bit 0 of byte 0 belongs
// to no month.
//
// Byte 147 is 0x95: the 1st month of 1996 has 29 days and the 2nd 30, since the
// new moon of 19 March 1996 fell at 18:45 Beijing time and began the 2nd month
// that day.
inline constexpr std::array<std::uint8_t, 158> LUNAR_MONTH_BITS = {
    0x6A, 0x45, 0xAD, 0xA8, 0x4D, 0xB4, 0x49, 0x56, 0xA9, 0xAA, 0x52, 0x4D, 0xA9, 0x15, 0xB5, 0xA2,
    0x36, 0xD1, 0x26, 0xDA, 0xA2, 0x5A, 0x52, 0x4D, 0xA9, 0x96, 0xD4, 0x4A, 0xDA, 0x44, 0x5B, 0x68,
    0x8B, 0x6C, 0x49, 0xAD, 0xA4, 0x56, 0x52, 0x2B, 0x69, 0x15, 0x6D, 0xA1, 0x2D, 0xB2, 0x25, 0xB5,
    0xA2, 0x56, 0x52, 0x2B, 0xA5, 0x95, 0xB4, 0x89, 0xB6, 0xC8, 0x96, 0xD8, 0x8A, 0x5A, 0x49, 0xAB,
    0x54, 0x55, 0xAA, 0x2A, 0xD9, 0x22, 0x5B, 0x62, 0x2B, 0x6A, 0x25, 0xAD, 0x92, 0x55, 0xAA, 0xAA,
    0x54, 0x93, 0x6A, 0x49, 0xAD, 0xA8, 0x15, 0xB5, 0x8A, 0x56, 0xA9, 0xAA, 0x54, 0x55, 0xAA, 0x25,
    0xB5, 0xA2, 0x56, 0xD4, 0x26, 0xDA, 0x24, 0xAB, 0x52, 0x55, 0xA9, 0x96, 0xD4, 0x8A, 0x5A, 0x49,
    0x9B, 0x68, 0x13, 0x6D, 0x51, 0x2D, 0xA9, 0x96, 0x54, 0x4B, 0x6A, 0x25, 0x6D, 0xA2, 0x2D, 0xB4,
    0x45, 0xB6, 0xA4, 0x56, 0x52, 0x2B, 0x69, 0x95, 0xB4, 0x8A, 0xB6, 0xD0, 0x16, 0xD9, 0x92, 0x5A,
    0x51, 0x2B, 0x65, 0x95, 0xB2, 0x4A, 0xDA, 0x24, 0x5B, 0x64, 0x4B, 0x6A, 0x45, 0xAD,
};

// The month that is doubled in each lunar year 1900..2002, or 0. The 0 for
// 1900 hides its leap 8th month; the table is read from the 11th month of 1900
// on, so it does not matter.
inline constexpr std::uint16_t LUNAR_TABLE_FIRST_YEAR = 1900;
inline constexpr std::array<std::uint8_t, 103> LUNAR_LEAP_MONTH = {
    0, 0, 0, 5, 0,  0, 4, 0, 0, 2,  // 1900
    0, 6, 0, 0, 5,  0, 0, 2, 0, 7,  // 1910
    0, 0, 5, 0, 0,  4, 0, 0, 2, 0,  // 1920
    6, 0, 0, 5, 0,  0, 3, 0, 7, 0,  // 1930
    0, 6, 0, 0, 4,  0, 0, 2, 0, 7,  // 1940
    0, 0, 5, 0, 0,  3, 0, 8, 0, 0,  // 1950
    6, 0, 0, 4, 0,  0, 3, 0, 7, 0,  // 1960
    0, 5, 0, 0, 4,  0, 8, 0, 0, 6,  // 1970
    0, 0, 4, 0, 10, 0, 0, 6, 0, 0,  // 1980
    5, 0, 0, 3, 0,  8, 0, 0, 5, 0,  // 1990
    0, 4, 0,                        // 2000
};

// 365 per year since 1901, one more per past fourth year, the months before
// `month` and `day`. The day is not checked against the month, so 1999-02-31
// gives the number of 1999-03-03. A year before 1901 or a month outside 1..12
// gives 0.
DayNumber day_number_from_date(const DateRecord& date);

// Fills year, month, day and weekday_flags = weekday of day number n; a day
// number outside the range sets all four to 0.
void date_from_day_number(DayNumber n, DateRecord& date);

// Fills year, month, day with the lunar date of day number n and weekday_flags
// with the weekday plus LONG_MONTH_FLAG and LEAP_MONTH_FLAG; same range rule.
void lunar_from_day_number(DayNumber n, DateRecord& lunar);

// "2002年12月31日"; empty when the year is 0.
std::string format_gregorian_date(const DateRecord& date);

// "星期日" .. "星期六" from the weekday in weekday_flags (flags ignored).
std::string format_weekday(const DateRecord& date);

// "辛巳(01蛇)年闰四初一" for a lunar record; empty when the year is 0.
std::string format_lunar_date(const DateRecord& lunar);

// The line shown for a Gregorian day: its date padded to 15 bytes, the weekday
// and a blank, then the lunar date from byte 22 on (none outside the range).
// Empty when the year is 0.
std::string format_calendar_line(const DateRecord& date);

}  // namespace calendar
