// QIVOINFO on a headless machine: the frame, the menu and the calendar screen
// after a key script, compared cell for cell with their attributes.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/qivoinfo.h"
#include "pc/bios/bios.h"
#include "pc/bios/video.h"
#include "pc/machine/machine.h"
#include "tests/harness/harness.h"

namespace calendar {
namespace {

using qivo_test::gb;

// The interior of the main window on the screen.
constexpr int WINDOW_LEFT = 7;
constexpr int WINDOW_TOP = 9;
constexpr int WINDOW_WIDTH = 66;

// The class masks a row is written with, as the test sees them.
struct Masks {
  std::uint8_t letters = 0, symbols = 0, other = 0, digits = 0;
};
constexpr Masks NO_MASKS{};
constexpr Masks MENU_MASKS{5, 0, 9, 1};
constexpr Masks HELP_MASKS{1, 1, 2, 4};
constexpr Masks DAY_MASKS{1, 0, 1, 4};

// Characters and attributes of a run of cells.
struct Cells {
  std::string text;
  std::string attrs;  // two hex digits a cell, for readable failures

  void add(std::string_view bytes, std::uint8_t attr, Masks masks) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const auto b = static_cast<std::uint8_t>(bytes[i]);
      if (b >= 0x80 && i + 1 < bytes.size()) {
        const std::uint8_t a = b >= 0xB0 ? attr : static_cast<std::uint8_t>(attr ^ masks.symbols);
        add_cell(b, a);
        add_cell(static_cast<std::uint8_t>(bytes[++i]), a);
      } else {
        add_cell(b, static_cast<std::uint8_t>(attr ^ single_byte_mask(b, masks)));
      }
    }
  }
  // Text centred as put_centered does it: the left half of the room before
  // it, the rest after it.
  void add_centered(std::string_view bytes, std::size_t width, std::uint8_t attr, Masks masks) {
    const std::size_t left = (width - bytes.size()) / 2;
    add(std::string(left, ' '), attr, masks);
    add(bytes, attr, masks);
    add(std::string(width - left - bytes.size(), ' '), attr, masks);
  }

 private:
  static std::uint8_t single_byte_mask(std::uint8_t b, Masks masks) {
    if (b >= '0' && b <= '9') return masks.digits;
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z')) return masks.letters;
    return masks.other;
  }
  void add_cell(std::uint8_t ch, std::uint8_t attr) {
    text += static_cast<char>(ch);
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", attr);
    attrs += hex;
  }
};

Cells centered(std::string_view utf8, std::uint8_t attr, Masks masks,
               std::size_t width = WINDOW_WIDTH) {
  Cells c;
  c.add_centered(gb(utf8), width, attr, masks);
  return c;
}

class QivoInfoTest : public ::testing::Test {
 protected:
  // Runs QIVOINFO with the system date and key script; a script that ends
  // while the program waits stops it with its screen as it was.
  int run(const std::string& date, const std::string& keys) {
    boot(keys, date);
    return tm_->run_program("QIVOINFO.EXE");
  }

  // Screen positions here are 1-based, as the program counts them.
  std::uint8_t attr_at(int x, int y) { return tm_->cell(x - 1, y - 1).attribute; }
  // n cells of screen row y from column x.
  Cells screen(int x, int y, int n) {
    Cells c;
    c.text =
        tm_->row_text(y - 1).substr(static_cast<std::size_t>(x - 1), static_cast<std::size_t>(n));
    c.attrs = tm_->row_attributes(y - 1).substr(static_cast<std::size_t>(2 * (x - 1)),
                                                static_cast<std::size_t>(2 * n));
    return c;
  }
  // One interior row of the main window, whole.
  Cells window_row(int row) { return screen(WINDOW_LEFT, WINDOW_TOP + row - 1, WINDOW_WIDTH); }

  // A row of blanks on blue; the foreground of a blank is whatever class mask
  // was in force when the window was cleared.
  void expect_blank_window_row(int row) {
    const Cells actual = window_row(row);
    EXPECT_EQ(actual.text, std::string(WINDOW_WIDTH, ' ')) << "window row " << row;
    for (std::size_t i = 0; i < actual.attrs.size(); i += 2)
      EXPECT_EQ(actual.attrs[i], '1') << "window row " << row << ", cell " << i / 2 + 1;
  }

  void expect_window_row(int row, const Cells& expected) {
    const Cells actual = window_row(row);
    EXPECT_EQ(actual.text, expected.text) << "window row " << row;
    EXPECT_EQ(actual.attrs, expected.attrs) << "window row " << row;
  }

  // A machine that runs QIVOINFO with the key script.
  void boot(const std::string& keys, const std::string& date = "1995-06-15") {
    qivo_test::Options options;
    options.date = date;
    options.keys = keys;
    tm_ = std::make_unique<qivo_test::TestMachine>(options);
    tm_->add_programs(register_qivoinfo);
  }
  // Fills the screen with letters in several colours and puts the cursor on
  // column 6, row 17, as some program before us might have left them.
  void leave_something_on_the_screen() {
    pc::Bios& bios = tm_->bios();
    for (int y = 0; y < 25; ++y) {
      for (int x = 0; x < 80; ++x) {
        bios.set_cursor(x, y);
        bios.write_cell(static_cast<std::uint8_t>('a' + (x + y) % 26),
                        static_cast<std::uint8_t>(0x07 + (x * y) % 0x70));
      }
    }
    bios.set_cursor(CURSOR_BEFORE_X, CURSOR_BEFORE_Y);
  }
  // Every row's characters and attributes.
  std::string whole_screen() {
    std::string all;
    for (int y = 0; y < 25; ++y) all += tm_->row_text(y) + tm_->row_attributes(y) + "\n";
    return all;
  }
  static constexpr int CURSOR_BEFORE_X = 5;  // 0-based
  static constexpr int CURSOR_BEFORE_Y = 16;

  std::unique_ptr<qivo_test::TestMachine> tm_;
};

// ---------------------------------------------------------------------------
// The calendar screen

// The five day rows of the calendar after a key script (the "1" that opens
// it is added), all in UTF-8 and without the centring blanks.
struct CalendarCase {
  std::string_view name;
  std::string_view date;
  std::string_view keys;
  std::string_view today_line;
  std::string_view link;
  std::string_view shown_line;
  std::string_view count;
};

constexpr std::string_view SINCE = "是正确的，那么从";
constexpr std::string_view UNTIL = "是正确的，那么今天距离";
constexpr std::string_view FIRST_DAY = "1901年1月1日   星期二 庚子(00鼠)年冬月十一";
constexpr std::string_view LAST_DAY = "2002年12月31日 星期二 壬午(02马)年冬月廿八";
constexpr std::string_view MID_JUNE_1995 = "1995年6月15日  星期四 乙亥(95猪)年五月十八";
constexpr std::string_view AFTER_2002 = "2010年3月4日   星期四";

constexpr CalendarCase CALENDAR_CASES[] = {
    {"opens on today", "1901-01-01", "", FIRST_DAY, SINCE, FIRST_DAY, "算起，已经过了 0 天"},
    {"D on the last day does nothing", "2002-12-31", "D{Right} +", LAST_DAY, SINCE, LAST_DAY,
     "算起，已经过了 0 天"},
    {"keys after refused ones still count", "2002-12-31", "D{Right}+d", LAST_DAY, SINCE,
     "2002年12月30日 星期一 壬午(02马)年冬月廿七", "算起，已经过了 1 天"},
    {"d on the first day does nothing", "1901-01-01", "d{Left}-{Backspace}", FIRST_DAY, SINCE,
     FIRST_DAY, "算起，已经过了 0 天"},
    {"a leap month", "2001-05-23", "", "2001年5月23日  星期三 辛巳(01蛇)年闰四初一", SINCE,
     "2001年5月23日  星期三 辛巳(01蛇)年闰四初一", "算起，已经过了 0 天"},
    {"lunar new year 1901", "1901-02-19", "", "1901年2月19日  星期二 辛丑(01牛)年正月初一", SINCE,
     "1901年2月19日  星期二 辛丑(01牛)年正月初一", "算起，已经过了 0 天"},
    {"no month before January 1901", "1901-01-15", "{Down}m",
     "1901年1月15日  星期二 庚子(00鼠)年冬月廿五", SINCE,
     "1901年1月15日  星期二 庚子(00鼠)年冬月廿五", "算起，已经过了 0 天"},
    {"no year after 2002", "2002-06-01", "{PgUp}Y", "2002年6月1日   星期六 壬午(02马)年四月廿一",
     SINCE, "2002年6月1日   星期六 壬午(02马)年四月廿一", "算起，已经过了 0 天"},
    {"a day later", "1995-06-15", "D", MID_JUNE_1995, UNTIL,
     "1995年6月16日  星期五 乙亥(95猪)年五月十九", "还有 1 天"},
    {"a day earlier", "1995-06-15", "d", MID_JUNE_1995, SINCE,
     "1995年6月14日  星期三 乙亥(95猪)年五月十七", "算起，已经过了 1 天"},
    {"a week later", "1995-06-15", "W", MID_JUNE_1995, UNTIL,
     "1995年6月22日  星期四 乙亥(95猪)年五月廿五", "还有 7 天"},
    {"a year later", "1995-06-15", "{PgUp}", MID_JUNE_1995, UNTIL,
     "1996年6月15日  星期六 丙子(96鼠)年四月三十", "还有 366 天"},
    {"31 January plus a month", "1995-01-31", "M", "1995年1月31日  星期二 乙亥(95猪)年正月初一",
     UNTIL, "1995年3月3日   星期五 乙亥(95猪)年二月初三", "还有 31 天"},
    {"Enter shows today", "1995-06-15", "Y{Enter}", MID_JUNE_1995, SINCE, MID_JUNE_1995,
     "算起，已经过了 0 天"},
    {"Enter again goes back", "1995-06-15", "Y{Enter}{Enter}", MID_JUNE_1995, UNTIL,
     "1996年6月15日  星期六 丙子(96鼠)年四月三十", "还有 366 天"},
    {"opens on today again after Esc", "1995-06-15", "WY{Esc}1", MID_JUNE_1995, SINCE,
     MID_JUNE_1995, "算起，已经过了 0 天"},
    {"after 2002 the last day is shown", "2010-03-04", "", AFTER_2002, SINCE, LAST_DAY,
     "算起，已经过了 2620 天"},
    {"after 2002 Enter does nothing", "2010-03-04", "d{Enter}", AFTER_2002, SINCE,
     "2002年12月30日 星期一 壬午(02马)年冬月廿七", "算起，已经过了 2621 天"},
};

void PrintTo(const CalendarCase& c, std::ostream* os) {
  *os << c.name;
}

class CalendarScreen : public QivoInfoTest, public ::testing::WithParamInterface<CalendarCase> {};

TEST_P(CalendarScreen, DayRows) {
  const CalendarCase& c = GetParam();
  EXPECT_EQ(run(std::string(c.date), "1" + std::string(c.keys)), pc::KEYS_USED_UP_EXIT_CODE);
  expect_blank_window_row(1);
  expect_window_row(2, centered("如果计算机中今天的日期", 0x1E, DAY_MASKS));
  expect_blank_window_row(3);
  expect_window_row(4, centered(c.today_line, 0x1A, DAY_MASKS));
  expect_blank_window_row(5);
  expect_window_row(6, centered(c.link, 0x1F, DAY_MASKS));
  expect_blank_window_row(7);
  expect_window_row(8, centered(c.shown_line, 0x1B, DAY_MASKS));
  expect_blank_window_row(9);
  expect_window_row(10, centered(c.count, 0x1E, DAY_MASKS));
  expect_blank_window_row(11);
}

INSTANTIATE_TEST_SUITE_P(Keys, CalendarScreen, ::testing::ValuesIn(CALENDAR_CASES),
                         [](const ::testing::TestParamInfo<CalendarCase>& test) {
                           std::string name;
                           for (char ch : test.param.name) name += std::isalnum(ch) ? ch : '_';
                           return name;
                         });

TEST_F(QivoInfoTest, CalendarHelpRows) {
  EXPECT_EQ(run("1995-06-15", "1"), pc::KEYS_USED_UP_EXIT_CODE);
  Cells up;
  up.add(gb(" Y或PgUp:增年  M或↑:增月  D或→或"), 0x3E, HELP_MASKS);
  up.add(gb("空格"), 0x3F, HELP_MASKS);
  up.add(gb(":增日  W:增星期   回车:切换 "), 0x3E, HELP_MASKS);
  expect_window_row(12, up);
  Cells down;
  down.add(gb(" y或PgDn:减年  m或↓:减月  d或←或"), 0x3E, HELP_MASKS);
  down.add(gb("退格"), 0x3F, HELP_MASKS);
  down.add(gb(":减日  w:减星期    Esc:退出 "), 0x3E, HELP_MASKS);
  expect_window_row(13, down);
}

// ---------------------------------------------------------------------------
// The frame and the menu

constexpr std::string_view MENU_TEXTS[] = {
    "  1 -- 翻翻日历，回首度过的时光  ", "  2 -- 查看硬盘型号及使用情况  ",
    "  3 -- 查看网络(若有Novell网)  ",   "  4 -- 查看显示卡 及 主板BIOS  ",
    "  5 -- 查看CPU、FPU等其他硬件  ",   "  0 -- 再见(Exit)祝您一路平安  ",
};

class Menu : public QivoInfoTest {
 protected:
  // The menu rows 3, 5, ... 13 from column 3 of the window, with item
  // `highlighted` (0-based) in yellow on red.
  void expect_menu(int highlighted) {
    for (int item = 0; item < 6; ++item) {
      const std::string text = gb(MENU_TEXTS[item]);
      Cells expected;
      expected.add(text, item == highlighted ? 0x4E : 0x1E, MENU_MASKS);
      const Cells actual =
          screen(WINDOW_LEFT + 2, WINDOW_TOP + 2 + 2 * item, static_cast<int>(text.size()));
      EXPECT_EQ(actual.text, expected.text) << "item " << item;
      EXPECT_EQ(actual.attrs, expected.attrs) << "item " << item;
    }
  }
};

TEST_F(Menu, FirstItemHighlightedAtStart) {
  EXPECT_EQ(run("1995-06-15", ""), pc::KEYS_USED_UP_EXIT_CODE);
  expect_menu(0);
  // The rest of the window is cleared in yellow on blue.
  Cells blank;
  blank.add(std::string(WINDOW_WIDTH, ' '), 0x1E, NO_MASKS);
  for (int row : {1, 2, 4, 6, 8, 10, 12}) expect_window_row(row, blank);
}

struct HighlightCase {
  std::string_view keys;
  int highlighted;
};

void PrintTo(const HighlightCase& c, std::ostream* os) {
  *os << c.keys;
}

class MenuHighlight : public Menu, public ::testing::WithParamInterface<HighlightCase> {};

TEST_P(MenuHighlight, MovesWithoutWrapping) {
  EXPECT_EQ(run("1995-06-15", std::string(GetParam().keys)), pc::KEYS_USED_UP_EXIT_CODE);
  expect_menu(GetParam().highlighted);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MenuHighlight,
    ::testing::Values(HighlightCase{"{Down}", 1}, HighlightCase{"{Up}", 0},
                      HighlightCase{"{Down 2}{Up}", 1}, HighlightCase{"{End}", 5},
                      HighlightCase{"{End}{Down}", 5}, HighlightCase{"{End}{Home}", 0},
                      HighlightCase{"x9{F1}", 0}, HighlightCase{"{Up 3}{Down}", 1}));

TEST_F(Menu, InformationItemsReturnToTheMenuOnAKey) {
  for (char digit : std::string("2345")) {
    SCOPED_TRACE(digit);
    EXPECT_EQ(run("1995-06-15", std::string(1, digit) + "x"), pc::KEYS_USED_UP_EXIT_CODE);
    expect_menu(digit - '1');
  }
}

// Esc takes the calendar's masks away, so the menu's window is cleared in
// plain yellow on blue again.
TEST_F(Menu, EscLeavesTheCalendarForTheMenu) {
  EXPECT_EQ(run("1995-06-15", "{Down}{Up}{Enter}D{Esc}"), pc::KEYS_USED_UP_EXIT_CODE);
  expect_menu(0);
  Cells blank;
  blank.add(std::string(WINDOW_WIDTH, ' '), 0x1E, NO_MASKS);
  for (int row : {1, 2, 4, 6, 8, 10, 12}) expect_window_row(row, blank);
}

// The usage names the keys that leave as they are: 0 (or Enter on the last
// item) leaves; Esc at the menu does not.
TEST_F(Menu, TheUsageNamesTheKeyThatLeaves) {
  pc::ProgramRegistry registry;
  register_qivoinfo(registry);
  const std::string usage = registry.find("QIVOINFO.EXE")->usage;
  EXPECT_NE(usage.find("0, or Enter on the last item, leaves"), std::string::npos) << usage;
  EXPECT_EQ(usage.find("Esc leaves"), std::string::npos) << usage;
  EXPECT_EQ(run("1995-06-15", "0"), 0);
  EXPECT_EQ(run("1995-06-15", "{End}{Enter}"), 0);
  EXPECT_EQ(run("1995-06-15", "{Esc}"), pc::KEYS_USED_UP_EXIT_CODE);
}

TEST_F(Menu, EnterOnAnInformationItemKeepsItHighlighted) {
  EXPECT_EQ(run("1995-06-15", "{Down 3}{Enter}x"), pc::KEYS_USED_UP_EXIT_CODE);
  expect_menu(3);
}

TEST_F(Menu, EnterChoosesTheHighlightedItem) {
  EXPECT_EQ(run("1995-06-15", "{Enter}"), pc::KEYS_USED_UP_EXIT_CODE);
  expect_window_row(8, centered(MID_JUNE_1995, 0x1B, DAY_MASKS));
}

TEST_F(Menu, FrameAroundTheMenu) {
  EXPECT_EQ(run("1995-06-15", ""), pc::KEYS_USED_UP_EXIT_CODE);
  // Backdrop: a cyan top row, the pattern in cyan on grey.
  EXPECT_EQ(screen(1, 1, 3).attrs, "373737");
  EXPECT_EQ(screen(3, 2, 5).text, "O QIV");
  EXPECT_EQ(attr_at(3, 2), 0x73);
  // Title box: yellow on red all over, its frame included.
  EXPECT_EQ(attr_at(15, 3), 0x4E);
  EXPECT_EQ(attr_at(15, 4), 0x4E);
  EXPECT_EQ(attr_at(64, 5), 0x4E);
  const Cells title = screen(16, 4, 48);
  const Cells expected_title = centered("QIVOINFO  万年历与本机信息", 0x4E, NO_MASKS, 48);
  EXPECT_EQ(title.text, expected_title.text);
  EXPECT_EQ(title.attrs, expected_title.attrs);
  // Main window: blue-on-green frame, black shadow.
  EXPECT_EQ(attr_at(6, 8), 0x21);
  EXPECT_EQ(attr_at(73, 22), 0x21);
  EXPECT_EQ(attr_at(74, 15), 0x01);
}

// ---------------------------------------------------------------------------
// Start and exit

TEST_F(QivoInfoTest, ExitRestoresTheScreenAndCursor) {
  for (const char* keys : {"0", "{End}{Enter}", "1{Esc}0", "2x{End}{Enter}"}) {
    SCOPED_TRACE(keys);
    boot(keys);
    leave_something_on_the_screen();
    const std::string before = whole_screen();
    EXPECT_EQ(tm_->run_program("QIVOINFO.EXE"), 0);
    EXPECT_EQ(whole_screen(), before);
    EXPECT_EQ(tm_->cursor().x, CURSOR_BEFORE_X);
    EXPECT_EQ(tm_->cursor().y, CURSOR_BEFORE_Y);
  }
}

// Without room for its window area the program leaves at once, the screen
// untouched.
TEST_F(QivoInfoTest, LeavesWhenItsMemoryIsMissing) {
  boot("1");
  leave_something_on_the_screen();
  const std::string before = whole_screen();
  // The child needs its environment and its own block (PSP and 16 KiB);
  // everything else is taken, so 8000 bytes more are not to be had.
  constexpr std::uint16_t CHILD_PARAGRAPHS = 0x410 + 64;
  pc::ExecResult child;
  tm_->run([&](pc::Process& p) {
    pc::DosMemory& dm = p.machine().dos_memory();
    dm.allocate(static_cast<std::uint16_t>(dm.largest_free() - CHILD_PARAGRAPHS), p.psp());
    child = p.machine().exec("Q:\\QIVOINFO.EXE", "");
    return 0;
  });
  EXPECT_EQ(child.error, 0);
  EXPECT_EQ(child.exit_code, 0);
  EXPECT_EQ(whole_screen(), before);
}

}  // namespace
}  // namespace calendar
