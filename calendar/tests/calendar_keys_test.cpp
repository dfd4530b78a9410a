/*
 * Presses BIOS key words on a CalendarNavigator and checks the outcome and the day it shows
 * afterwards. Single keys run from one table, with a new navigator for each row; the other tests
 * press several keys in a row, because the count from today and the day that Enter remembers
 * depend on earlier presses. Expected days become day numbers through day_number_from_date, so the
 * tests here rest on that conversion, which lunar_test.cpp checks.
 */
#include "calendar/calendar_keys.h"

#include <gtest/gtest.h>

#include <string_view>

namespace calendar {
namespace {

// BIOS key words as read_key delivers them.
constexpr std::uint16_t SPACE = 0x3920, PLUS = 0x0D2B, KEYPAD_PLUS = 0x4E2B, MINUS = 0x0C2D,
                        KEYPAD_MINUS = 0x4A2D, BACKSPACE = 0x0E08, RIGHT = 0x4D00, LEFT = 0x4B00,
                        UP = 0x4800, DOWN = 0x5000, PGUP = 0x4900, PGDN = 0x5100, ENTER = 0x1C0D,
                        KEYPAD_ENTER = 0xE00D, ESC = 0x011B, F1 = 0x3B00, HOME = 0x4700;
// The scan code goes into the high byte and the character into the low byte, so letter('D', 0x20)
// gives 0x2044. The cast to unsigned char keeps a negative char from setting bits of the high
// byte.
constexpr std::uint16_t letter(char c, std::uint16_t scan) {
  return static_cast<std::uint16_t>(scan << 8 | static_cast<unsigned char>(c));
}
// Both cases of a letter share a scan code and differ in the low byte, yet they step in opposite
// directions: 0x2044 goes a day on, 0x2064 a day back.
constexpr std::uint16_t KEY_D = letter('D', 0x20), KEY_d = letter('d', 0x20),
                        KEY_W = letter('W', 0x11), KEY_w = letter('w', 0x11),
                        KEY_M = letter('M', 0x32), KEY_m = letter('m', 0x32),
                        KEY_Y = letter('Y', 0x15), KEY_y = letter('y', 0x15),
                        KEY_x = letter('x', 0x2D);

DateRecord dos_date(unsigned year, unsigned month, unsigned day) {
  DateRecord date;
  date.year = static_cast<std::uint16_t>(year);
  date.month = static_cast<std::uint8_t>(month);
  date.day = static_cast<std::uint8_t>(day);
  return date;
}

DayNumber number_of(unsigned year, unsigned month, unsigned day) {
  return day_number_from_date(dos_date(year, month, day));
}

struct Date {
  unsigned year, month, day;
};

// Refusal has no field of its own: a row whose two dates are equal expects the key to be refused.
struct KeyCase {
  std::string_view name;
  Date from;
  std::uint16_t key;
  Date to;  // the same as from when the key is refused
};

// Month and year steps keep the day and let it run over: 1999-01-31 plus a month is 31 February,
// three days past the 28th, hence 3 March. A step that would leave the calendar is refused whole
// and not cut short: seven days after 2002-12-25 is 2003-01-01, so W stays put.
constexpr KeyCase KEY_CASES[] = {
    {"space", {2001, 5, 23}, SPACE, {2001, 5, 24}},
    {"plus", {2001, 5, 31}, PLUS, {2001, 6, 1}},
    {"keypad plus", {2001, 12, 31}, KEYPAD_PLUS, {2002, 1, 1}},
    {"D", {2001, 5, 23}, KEY_D, {2001, 5, 24}},
    {"right", {2001, 5, 23}, RIGHT, {2001, 5, 24}},
    {"next day at the end", {2002, 12, 31}, KEY_D, {2002, 12, 31}},
    {"backspace", {2001, 5, 23}, BACKSPACE, {2001, 5, 22}},
    {"minus", {2001, 3, 1}, MINUS, {2001, 2, 28}},
    {"keypad minus", {2000, 3, 1}, KEYPAD_MINUS, {2000, 2, 29}},
    {"d", {1901, 1, 2}, KEY_d, {1901, 1, 1}},
    {"left", {2001, 5, 23}, LEFT, {2001, 5, 22}},
    {"previous day at the start", {1901, 1, 1}, LEFT, {1901, 1, 1}},
    {"W to the last day", {2002, 12, 24}, KEY_W, {2002, 12, 31}},
    {"W six days before the end", {2002, 12, 25}, KEY_W, {2002, 12, 25}},
    {"w to the first day", {1901, 1, 8}, KEY_w, {1901, 1, 1}},
    {"w six days after the start", {1901, 1, 7}, KEY_w, {1901, 1, 7}},
    {"up", {2001, 5, 23}, UP, {2001, 6, 23}},
    {"M into the next year", {2001, 12, 15}, KEY_M, {2002, 1, 15}},
    {"M within 2002", {2002, 11, 15}, KEY_M, {2002, 12, 15}},
    {"M from December 2002", {2002, 12, 15}, KEY_M, {2002, 12, 15}},
    {"M runs into the next month", {1999, 1, 31}, KEY_M, {1999, 3, 3}},
    {"down", {2001, 5, 23}, DOWN, {2001, 4, 23}},
    {"m into the year before", {1902, 1, 15}, KEY_m, {1901, 12, 15}},
    {"m from January 1901", {1901, 1, 15}, KEY_m, {1901, 1, 15}},
    {"m runs into the next month", {2001, 3, 31}, KEY_m, {2001, 3, 3}},
    {"PgUp", {2001, 6, 1}, PGUP, {2002, 6, 1}},
    {"Y from a leap day", {1904, 2, 29}, KEY_Y, {1905, 3, 1}},
    {"PgUp in 2002", {2002, 1, 1}, PGUP, {2002, 1, 1}},
    {"PgDn", {1902, 3, 1}, PGDN, {1901, 3, 1}},
    {"y in 1901", {1901, 12, 31}, KEY_y, {1901, 12, 31}},
    {"F1 is no calendar key", {2001, 5, 23}, F1, {2001, 5, 23}},
    {"Home is no calendar key", {2001, 5, 23}, HOME, {2001, 5, 23}},
    {"x is no calendar key", {2001, 5, 23}, KEY_x, {2001, 5, 23}},
};

TEST(CalendarKeys, EachKeyFromADay) {
  for (const KeyCase& c : KEY_CASES) {
    SCOPED_TRACE(c.name);
    CalendarNavigator calendar(dos_date(c.from.year, c.from.month, c.from.day));
    const DayNumber to = number_of(c.to.year, c.to.month, c.to.day);
    // Must be worked out before the press: afterwards the shown number is the target, and every
    // move that succeeds would look like a refusal.
    const bool refused = to == calendar.shown_number();
    EXPECT_EQ(calendar.press(c.key), refused ? KeyOutcome::refused : KeyOutcome::moved);
    const DateRecord shown = calendar.shown_date();
    EXPECT_EQ(shown.year, c.to.year);
    EXPECT_EQ(shown.month, c.to.month);
    EXPECT_EQ(shown.day, c.to.day);
  }
}

TEST(CalendarKeys, EscLeaves) {
  CalendarNavigator calendar(dos_date(2001, 5, 23));
  EXPECT_EQ(calendar.press(ESC), KeyOutcome::leave);
  EXPECT_EQ(calendar.shown_number(), number_of(2001, 5, 23));
}

TEST(CalendarKeys, CountsDaysBothWays) {
  CalendarNavigator calendar(dos_date(2001, 5, 23));
  // On today itself the answer is false as well, so false together with a count of 0 means today,
  // not an earlier day.
  EXPECT_FALSE(calendar.shown_after_today());
  EXPECT_EQ(calendar.days_between(), 0u);
  calendar.press(KEY_W);
  EXPECT_TRUE(calendar.shown_after_today());
  EXPECT_EQ(calendar.days_between(), 7u);
  calendar.press(PGDN);
  EXPECT_FALSE(calendar.shown_after_today());
  // W led to 30 May 2001 and a year back is 30 May 2000, 365 days earlier because that February's
  // 29th lies before it. Seen from 23 May 2001 that is 358 days; the count is unsigned and the
  // direction comes from shown_after_today.
  EXPECT_EQ(calendar.days_between(), 365u - 7u);
}

class EnterKey : public testing::Test {
 protected:
  CalendarNavigator calendar{dos_date(2001, 5, 23)};
  const DayNumber today = number_of(2001, 5, 23);
};

TEST_F(EnterKey, TogglesBetweenTodayAndTheRememberedDay) {
  calendar.press(KEY_Y);
  calendar.press(KEY_d);
  // A year on and a day back: 2002-05-22.
  const DayNumber away = calendar.shown_number();
  EXPECT_EQ(calendar.press(ENTER), KeyOutcome::moved);
  EXPECT_EQ(calendar.shown_number(), today);
  EXPECT_TRUE(calendar.remembers_a_day());
  EXPECT_EQ(calendar.press(KEYPAD_ENTER), KeyOutcome::moved);
  EXPECT_EQ(calendar.shown_number(), away);
  // Going back uses up the remembered day, so the next Enter shows today again, as the first one
  // did.
  EXPECT_FALSE(calendar.remembers_a_day());
  EXPECT_EQ(calendar.press(ENTER), KeyOutcome::moved);
  EXPECT_EQ(calendar.shown_number(), today);
}

TEST_F(EnterKey, AnyMoveForgetsTheRememberedDay) {
  calendar.press(KEY_M);
  calendar.press(ENTER);
  // This move drops 23 June, which the Enter before it had remembered.
  calendar.press(KEY_D);
  EXPECT_FALSE(calendar.remembers_a_day());
  calendar.press(ENTER);  // remembers the day after today and shows today
  EXPECT_EQ(calendar.shown_number(), today);
  calendar.press(ENTER);
  EXPECT_EQ(calendar.shown_number(), today + 1);
}

TEST(CalendarKeysAtTheEnd, ARefusedKeyKeepsTheRememberedDay) {
  CalendarNavigator calendar(dos_date(2002, 12, 31));
  calendar.press(KEY_d);
  calendar.press(ENTER);
  // Today is the last day here, so both keys would leave the calendar. A refused key must not
  // clear the memory the way a successful move does.
  EXPECT_EQ(calendar.press(KEY_D), KeyOutcome::refused);
  EXPECT_EQ(calendar.press(PGUP), KeyOutcome::refused);
  EXPECT_TRUE(calendar.remembers_a_day());
  calendar.press(ENTER);
  EXPECT_EQ(calendar.shown_number(), number_of(2002, 12, 30));
}

// With a system date after 2002 the calendar opens on its last day, counts
// the days up to today, and Enter does nothing.
TEST(CalendarKeysAfter2002, OpensOnTheLastDayAndRefusesEnter) {
  // In 2090 the day number no longer fits 16 bits, so that year also shows that the count is not
  // cut down.
  for (unsigned year : {2003u, 2024u, 2090u}) {
    SCOPED_TRACE(year);
    CalendarNavigator calendar(dos_date(year, 5, 1));
    EXPECT_FALSE(calendar.today_in_calendar());
    EXPECT_EQ(calendar.shown_number(), LAST_DAY_NUMBER);
    EXPECT_FALSE(calendar.shown_after_today());
    EXPECT_EQ(calendar.days_between(), number_of(year, 5, 1) - LAST_DAY_NUMBER);
    EXPECT_EQ(calendar.press(ENTER), KeyOutcome::refused);
    EXPECT_EQ(calendar.shown_number(), LAST_DAY_NUMBER);
    EXPECT_EQ(calendar.press(KEY_d), KeyOutcome::moved);
    // One day back from the last day adds one to the distance: for 1 May 2003 it grows from 121 to
    // 122.
    EXPECT_EQ(calendar.days_between(), number_of(year, 5, 1) - LAST_DAY_NUMBER + 1);
  }
}

}  // namespace
}  // namespace calendar
