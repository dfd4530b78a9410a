/*
 * Draws the calendar window and runs its key loop until Esc. The key goes from take_key to the
 * CalendarNavigator, which owns all date state, and its outcome decides whether the day rows are
 * drawn again. The help rows are drawn once on entry. Both drawing steps set the console's class
 * masks before they print, since the masks are shared and the other step leaves different ones
 * behind.
 */
#include "calendar/calendar_screen.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "calendar/calendar_keys.h"
#include "calendar/info_screen.h"
#include "common/console.h"
#include "pc/machine/charset.h"

namespace calendar {
namespace {

// The key help at the foot of the window: the key words in class colours on
// cyan, the names of the two blank-looking keys in plain white on cyan.
struct HelpPiece {
  std::string_view text;
  std::uint8_t attr;
};
struct HelpRow {
  int row;
  HelpPiece pieces[3];
};
constexpr HelpRow HELP_ROWS[] = {
    {12,
     {{" Y或PgUp:增年  M或↑:增月  D或→或", YELLOW_ON_CYAN},
      {"空格", WHITE_ON_CYAN},
      {":增日  W:增星期   回车:切换 ", YELLOW_ON_CYAN}}},
    {13,
     {{" y或PgDn:减年  m或↓:减月  d或←或", YELLOW_ON_CYAN},
      {"退格", WHITE_ON_CYAN},
      {":减日  w:减星期    Esc:退出 ", YELLOW_ON_CYAN}}},
};
constexpr qivo::ClassMasks HELP_MASKS{.letters = 1, .symbols = 1, .other = 2, .digits = 4};
constexpr qivo::ClassMasks DAY_MASKS{.letters = 1, .symbols = 0, .other = 1, .digits = 4};

constexpr int TODAY_INTRO_ROW = 2;
constexpr int TODAY_ROW = 4;
constexpr int LINK_ROW = 6;
constexpr int SHOWN_DAY_ROW = 8;
constexpr int COUNT_ROW = 10;

class CalendarScreen {
 public:
  // The console is only referenced and must outlive the screen.
  CalendarScreen(qivo::Console& con, const DateRecord& today) : con_(con), navigator_(today) {}

  void run() {
    draw();
    for (;;) {
      switch (navigator_.press(take_key(con_))) {
        case KeyOutcome::moved:
          draw_days();
          break;
        case KeyOutcome::refused:
          break;
        case KeyOutcome::leave:
          // The symbols mask needs no reset here: draw_days ran last and DAY_MASKS already has it
          // at 0.
          con_.class_masks.letters = 0;
          con_.class_masks.other = 0;
          con_.class_masks.digits = 0;
          return;
      }
    }
  }

 private:
  void draw() {
    con_.text_attr = YELLOW_ON_BLUE;
    con_.box_clear();
    draw_help();
    draw_days();
  }

  void draw_help() {
    con_.class_masks = HELP_MASKS;
    for (const HelpRow& help : HELP_ROWS) {
      // The cursor is placed once for each row, and the three pieces follow one another from
      // there, so their order in HELP_ROWS is their order on the screen.
      con_.box_goto(1, help.row);
      for (const HelpPiece& piece : help.pieces) {
        con_.text_attr = piece.attr;
        con_.put_str(pc::gb(piece.text));
      }
    }
  }

  void draw_days() {
    con_.class_masks = DAY_MASKS;
    put_row(TODAY_INTRO_ROW, YELLOW_ON_BLUE, pc::gb("如果计算机中今天的日期"));
    put_row(TODAY_ROW, LIGHT_GREEN_ON_BLUE, format_calendar_line(navigator_.today()));
    // The sentence over rows 6 to 10 changes with the direction: this row and count_text test the
    // same condition and must stay in step, or the two halves would not fit together.
    put_row(
        LINK_ROW, WHITE_ON_BLUE,
        pc::gb(navigator_.shown_after_today() ? "是正确的，那么今天距离" : "是正确的，那么从 "));
    put_row(SHOWN_DAY_ROW, LIGHT_CYAN_ON_BLUE, format_calendar_line(navigator_.shown_date()));
    put_row(COUNT_ROW, YELLOW_ON_BLUE, count_text());
  }

  std::string count_text() const {
    const std::string days = std::to_string(navigator_.days_between());
    // When the shown day is today, the wording for past days is used with a count of 0.
    if (navigator_.shown_after_today()) return pc::gb("还有 ") + days + pc::gb(" 天");
    return pc::gb("算起，已经过了 ") + days + pc::gb(" 天");
  }

  void put_row(int row, std::uint8_t attr, const std::string& text) {
    // Position and attribute are console state, so both are set before the text is printed.
    con_.box_goto(1, row);
    con_.text_attr = attr;
    con_.put_centered(text, WINDOW_COLUMNS);
  }

  qivo::Console& con_;
  CalendarNavigator navigator_;
};

}  // namespace

void show_calendar(qivo::Console& con, const DateRecord& today) {
  CalendarScreen(con, today).run();
}

}  // namespace calendar
