/*
 * Checks the conversions between dates and day numbers, the lunar date of a day number, and the GB
 * texts made from date records. Day numbers run from 1 on 1901-01-01 to 37255 on 2002-12-31;
 * counting goes on after that, but turning a number into a Gregorian or lunar record does not.
 * Most Chinese texts are compared through pc::utf8 to stay readable, and some as raw bytes, so
 * that the stored encoding is checked without that conversion. Records written by hand reach the
 * formatting cases that no conversion produces.
 */
#include "calendar/lunar.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "pc/machine/charset.h"

namespace calendar {
namespace {

// The last argument fills the whole weekday_flags byte, so a lunar record can be given its month
// flags through it too: 104 is weekday 4 in a leap month.
DateRecord date_of(unsigned year, unsigned month, unsigned day, unsigned weekday = 0) {
  DateRecord date;
  date.year = static_cast<std::uint16_t>(year);
  date.month = static_cast<std::uint8_t>(month);
  date.day = static_cast<std::uint8_t>(day);
  date.weekday_flags = static_cast<std::uint8_t>(weekday);
  return date;
}

// The weekday in the result has to come from the day number: date_of leaves it at 0 here, while
// KnownDays expects the real one.
DateRecord lunar_of(unsigned year, unsigned month, unsigned day) {
  DateRecord lunar;
  lunar_from_day_number(day_number_from_date(date_of(year, month, day)), lunar);
  return lunar;
}

TEST(DayNumber, EndsOfTheRange) {
  DateRecord date;
  date_from_day_number(1, date);
  EXPECT_EQ(date.year, 1901);
  EXPECT_EQ(date.month, 1);
  EXPECT_EQ(date.day, 1);
  EXPECT_EQ(date.weekday_flags, 2);  // Tuesday
  // 102 years of 365 days are 37230, and the 25 leap days from 1904 to 2000 make 37255. The two
  // ends are 37254 days apart, exactly 5322 weeks, so both are Tuesdays.
  date_from_day_number(37255, date);
  EXPECT_EQ(date.year, 2002);
  EXPECT_EQ(date.month, 12);
  EXPECT_EQ(date.day, 31);
  EXPECT_EQ(date.weekday_flags, 2);
  EXPECT_EQ(day_number_from_date(date_of(1901, 1, 1)), 1u);
  EXPECT_EQ(day_number_from_date(date_of(2002, 12, 31)), 37255u);
}

// Walking day by day from 1901-01-01 with month lengths of its own, every day
// must convert both ways and have the weekday of a plain 7-day cycle.
TEST(DayNumber, EveryDayConvertsBothWays) {
  constexpr unsigned lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  unsigned year = 1901, month = 1, day = 1, weekday = 2;
  for (DayNumber n = 1; n <= 37255; ++n) {
    DateRecord date;
    date_from_day_number(n, date);
    // ASSERT stops the walk at the first wrong day; with EXPECT one slip could fail on thousands
    // of days after it.
    ASSERT_EQ(date.year, year) << n;
    ASSERT_EQ(date.month, month) << n;
    ASSERT_EQ(date.day, day) << n;
    ASSERT_EQ(date.weekday_flags, weekday) << n;
    ASSERT_EQ(day_number_from_date(date), n);
    // Divisibility by 4 is enough for these years, since 2000 is a leap year and 1900 lies outside
    // the walk. The length must be taken before the month moves on below.
    const unsigned length = lengths[month - 1] + (month == 2 && year % 4 == 0 ? 1 : 0);
    weekday = (weekday + 1) % 7;
    if (++day > length) {
      day = 1;
      if (++month > 12) {
        month = 1;
        ++year;
      }
    }
  }
  // The walk ends one day past 2002-12-31, which shows that 37255 days fill the 102 years with
  // none left over.
  EXPECT_EQ(year, 2003u);
}

// A day past the end of its month runs on into the next: 31 February 1999 is three days after the
// 28th, so 3 March, and in 2000 two days after the 29th, so 2 March. The month keys of the
// calendar show the same run-over in calendar_keys_test.cpp.
TEST(DayNumber, DayIsNotCheckedAgainstTheMonth) {
  EXPECT_EQ(day_number_from_date(date_of(1999, 2, 31)), day_number_from_date(date_of(1999, 3, 3)));
  EXPECT_EQ(day_number_from_date(date_of(2000, 2, 31)), day_number_from_date(date_of(2000, 3, 2)));
}

// 0 can stand for "no date" because the numbers of real days begin at 1.
TEST(DayNumber, DatesOutsideTheTablesGiveNoDate) {
  EXPECT_EQ(day_number_from_date(date_of(1900, 12, 31)), 0u);
  EXPECT_EQ(day_number_from_date(date_of(0, 0, 0)), 0u);
  EXPECT_EQ(day_number_from_date(date_of(1950, 0, 10)), 0u);
  EXPECT_EQ(day_number_from_date(date_of(1950, 13, 10)), 0u);
}

// A system date after 2002 still counts days; in 2090 the count no longer
// fits 16 bits and must not wrap into the calendar's range.
TEST(DayNumber, DatesAfter2002KeepCounting) {
  EXPECT_EQ(day_number_from_date(date_of(2003, 1, 1)), 37256u);
  // In 16 bits 69033 would wrap to 3497, a number that belongs to a day inside the calendar.
  EXPECT_EQ(day_number_from_date(date_of(2090, 1, 1)), 69033u);
}

TEST(DayNumber, NumbersOutsideTheRangeClearTheRecord) {
  for (DayNumber n : {DayNumber{0}, DayNumber{37256}, DayNumber{69033}}) {
    // The record starts with other values in its fields, so a field that the conversion leaves
    // alone shows up.
    DateRecord date = date_of(1999, 9, 9, 4);
    date.seconds = 7;
    date.minutes = 8;
    date.hours = 9;
    date_from_day_number(n, date);
    EXPECT_EQ(date.year, 0) << n;
    EXPECT_EQ(date.month, 0) << n;
    EXPECT_EQ(date.day, 0) << n;
    EXPECT_EQ(date.weekday_flags, 0) << n;
    EXPECT_EQ(date.seconds, 7) << n;  // the time is not the conversion's business
    EXPECT_EQ(date.minutes, 8) << n;
    EXPECT_EQ(date.hours, 9) << n;
    DateRecord lunar = date_of(1999, 9, 9, 104);
    lunar_from_day_number(n, lunar);
    EXPECT_EQ(lunar.year, 0) << n;
    EXPECT_EQ(lunar.month, 0) << n;
    EXPECT_EQ(lunar.day, 0) << n;
    EXPECT_EQ(lunar.weekday_flags, 0) << n;
  }
}

// Flags of 116 are a leap month (100) of 30 days (10) with a Saturday (6).
struct LunarCase {
  unsigned year, month, day;  // Gregorian
  unsigned lunar_year, lunar_month, lunar_day;
  unsigned flags;  // weekday + 10 for a 30-day month + 100 for a leap month
  std::string_view text;
};

// Many rows lie on both sides of a boundary. 18 February 1901 still belongs to lunar 1900, and the
// next day opens 1901. A leap month repeats the number of the month before it: 1984-11-22 is the
// 30th of month 10, and the day after is the 1st of month 10 again, told apart by the added 100.
constexpr LunarCase LUNAR_CASES[] = {
    {1901, 1, 1, 1900, 11, 11, 2, "庚子(00鼠)年冬月十一"},
    {1901, 2, 18, 1900, 12, 30, 11, "庚子(00鼠)年腊月三十"},
    {1901, 2, 19, 1901, 1, 1, 2, "辛丑(01牛)年正月初一"},
    {1902, 1, 10, 1901, 12, 1, 5, "辛丑(01牛)年腊月初一"},
    {1933, 7, 22, 1933, 5, 30, 116, "癸酉(33鸡)年闰五三十"},
    {1984, 11, 22, 1984, 10, 30, 14, "甲子(84鼠)年十月三十"},
    {1984, 11, 23, 1984, 10, 1, 105, "甲子(84鼠)年闰十初一"},
    {1984, 12, 21, 1984, 10, 29, 105, "甲子(84鼠)年闰十廿九"},
    {1984, 12, 22, 1984, 11, 1, 16, "甲子(84鼠)年冬月初一"},
    // The 1st month of 1996 has 29 days: the 2nd begins with the new moon of
    // 19 March (18:45 Beijing time).
    {1996, 3, 18, 1996, 1, 29, 1, "丙子(96鼠)年正月廿九"},
    {1996, 3, 19, 1996, 2, 1, 12, "丙子(96鼠)年二月初一"},
    {1998, 11, 18, 1998, 9, 30, 13, "戊寅(98虎)年九月三十"},
    {2001, 5, 23, 2001, 4, 1, 103, "辛巳(01蛇)年闰四初一"},
    {2001, 6, 21, 2001, 5, 1, 14, "辛巳(01蛇)年五月初一"},
    {2002, 12, 31, 2002, 11, 28, 12, "壬午(02马)年冬月廿八"},
};

TEST(LunarDate, KnownDays) {
  for (const LunarCase& c : LUNAR_CASES) {
    SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
    const DateRecord lunar = lunar_of(c.year, c.month, c.day);
    EXPECT_EQ(lunar.year, c.lunar_year);
    EXPECT_EQ(lunar.month, c.lunar_month);
    EXPECT_EQ(lunar.day, c.lunar_day);
    EXPECT_EQ(lunar.weekday_flags, c.flags);
    EXPECT_EQ(pc::utf8(format_lunar_date(lunar)), c.text);
  }
}

TEST(LunarDate, BytesOfTheLeapMonthText) {
  // 辛巳(01蛇)年闰四初一
  EXPECT_EQ(format_lunar_date(lunar_of(2001, 5, 23)),
            "\xD0\xC1\xCB\xC8(01\xC9\xDF)\xC4\xEA\xC8\xF2\xCB\xC4\xB3\xF5\xD2\xBB");
  // 戊寅(98虎)年九月三十
  EXPECT_EQ(format_lunar_date(lunar_of(1998, 11, 18)),
            "\xCE\xEC\xD2\xFA(98\xBB\xA2)\xC4\xEA\xBE\xC5\xD4\xC2\xC8\xFD\xCA\xAE");
}

TEST(LunarDate, DayNames) {
  struct DayName {
    unsigned day;
    std::string_view name;
  };
  // The days around each ten, where the wording changes: 10, 20 and 30 have names of their own,
  // and 21 to 29 begin with 廿.
  constexpr DayName names[] = {{1, "初一"},  {9, "初九"},  {10, "初十"}, {11, "十一"}, {19, "十九"},
                               {20, "二十"}, {21, "廿一"}, {29, "廿九"}, {30, "三十"}};
  for (const DayName& d : names) {
    DateRecord lunar = date_of(1950, 3, d.day);
    // data() gives a complete string here because each name views a whole literal, which ends in a
    // zero byte.
    EXPECT_EQ(pc::utf8(format_lunar_date(lunar)), std::string("庚寅(50虎)年三月") + d.name.data())
        << d.day;
  }
}

TEST(LunarDate, MonthNames) {
  constexpr std::string_view names[] = {"正", "二", "三", "四", "五", "六",
                                        "七", "八", "九", "十", "冬", "腊"};
  for (unsigned month = 1; month <= 12; ++month) {
    const std::string expected = std::string("庚寅(50虎)年") + names[month - 1].data() + "月初五";
    EXPECT_EQ(pc::utf8(format_lunar_date(date_of(1950, month, 5))), expected) << month;
  }
  // A leap month puts 闰 before the name and drops 月, so the text keeps the length it has for an
  // ordinary month.
  EXPECT_EQ(pc::utf8(format_lunar_date(date_of(1950, 12, 5, LEAP_MONTH_FLAG))),
            "庚寅(50虎)年闰腊初五");
}

TEST(LunarDate, RecordsThatNoConversionGivesHaveNoText) {
  EXPECT_EQ(format_lunar_date(date_of(0, 0, 0)), "");
  EXPECT_EQ(format_lunar_date(date_of(1950, 13, 5)), "");
  EXPECT_EQ(format_lunar_date(date_of(1950, 0, 5)), "");
  // A lunar month has at most 30 days, so 31 is refused although the Gregorian month 5 has it.
  EXPECT_EQ(format_lunar_date(date_of(1950, 5, 31)), "");
  EXPECT_EQ(format_lunar_date(date_of(1950, 5, 0)), "");
}

TEST(GregorianText, Bytes) {
  // The literals are split because a hex escape takes in every hex digit that follows: \xEA
  // directly before a 1 would be read as one longer escape.
  EXPECT_EQ(format_gregorian_date(date_of(1901, 1, 1)),
            "1901\xC4\xEA"
            "1\xD4\xC2"
            "1\xC8\xD5");
  EXPECT_EQ(format_gregorian_date(date_of(2002, 12, 31)),
            "2002\xC4\xEA"
            "12\xD4\xC2"
            "31\xC8\xD5");
  EXPECT_EQ(format_gregorian_date(date_of(0, 5, 5)), "");
}

TEST(WeekdayText, EveryDayAndFlagsIgnored) {
  constexpr std::string_view names[] = {"星期日", "星期一", "星期二", "星期三",
                                        "星期四", "星期五", "星期六"};
  for (unsigned weekday = 0; weekday < 7; ++weekday) {
    EXPECT_EQ(pc::utf8(format_weekday(date_of(1950, 1, 1, weekday))), names[weekday]);
    // 110 adds the marks for a leap month and for 30 days; the weekday is what remains in the last
    // digit, so 113 still reads as Wednesday.
    EXPECT_EQ(pc::utf8(format_weekday(date_of(1950, 1, 1, weekday + 110))), names[weekday]);
  }
  EXPECT_EQ(format_weekday(date_of(1950, 1, 1, 0)), "\xD0\xC7\xC6\xDA\xC8\xD5");
}

TEST(CalendarLine, WeekdayAtByte15AndLunarAtByte22) {
  for (const DateRecord& date :
       {date_of(1901, 1, 1, 2), date_of(2002, 12, 31, 2), date_of(1950, 10, 5, 4)}) {
    const std::string gregorian = format_gregorian_date(date);
    const std::string line = format_calendar_line(date);
    // The checks below index byte 21 and take substr(22), which throws on a shorter line, so the
    // test has to stop here.
    ASSERT_GE(line.size(), 22u);
    EXPECT_EQ(line.substr(0, gregorian.size()), gregorian);
    // A Gregorian date has at most 14 bytes, as on 31 December 2002, so at least one blank comes
    // before the weekday; 1901-01-01 has 12 bytes and gets three.
    EXPECT_EQ(line.substr(gregorian.size(), 15 - gregorian.size()),
              std::string(15 - gregorian.size(), ' '));
    EXPECT_EQ(line.substr(15, 6), format_weekday(date));
    EXPECT_EQ(line[21], ' ');
    DateRecord lunar;
    lunar_from_day_number(day_number_from_date(date), lunar);
    EXPECT_EQ(line.substr(22), format_lunar_date(lunar));
  }
  EXPECT_EQ(pc::utf8(format_calendar_line(date_of(1901, 1, 1, 2))),
            "1901年1月1日   星期二 庚子(00鼠)年冬月十一");
}

// No conversion gives a record for this day, so the weekday has to come from the flags of the date
// passed in. The blank after the weekday stays even though no lunar date follows.
TEST(CalendarLine, TodayAfter2002HasNoLunarDate) {
  EXPECT_EQ(pc::utf8(format_calendar_line(date_of(2024, 5, 1, 3))), "2024年5月1日   星期三 ");
  EXPECT_EQ(format_calendar_line(date_of(0, 0, 0)), "");
}

}  // namespace
}  // namespace calendar
