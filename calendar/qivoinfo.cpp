#include "calendar/qivoinfo.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/calendar_screen.h"
#include "calendar/info_screen.h"
#include "calendar/lunar.h"
#include "calendar/machine_screens.h"
#include "calendar/speed_index.h"
#include "common/console.h"
#include "pc/dos/dos.h"
#include "pc/machine/charset.h"
#include "pc/machine/machine.h"

namespace calendar {
namespace {

// The two areas the program takes at start; without them it leaves at once.
constexpr std::uint16_t WINDOW_AREA_BYTES = 8000;
constexpr std::uint16_t SCREEN_SAVE_BYTES = qivo::FULL_SCREEN_SAVE_SIZE;
constexpr int EXIT_CODE = 0;
constexpr std::uint8_t DOS_INTERRUPT = 0x21;

constexpr std::string_view TITLE = "QIVOINFO  万年历与本机信息";

// The title box and the main window, with their box colours.
struct BoxPlace {
  int x, y, w, h;
  qivo::BoxColors colors;
};
constexpr BoxPlace TITLE_BOX{16, 4, 48, 1, {14, 4, 14, 4}};
constexpr BoxPlace MAIN_WINDOW{WINDOW_X, WINDOW_Y, WINDOW_COLUMNS, WINDOW_ROWS, {15, 1, 1, 2}};

enum class Choice { calendar, hard_disks, network, display_and_bios, hardware, exit };

struct MenuItem {
  char digit;
  std::string_view text;
  Choice choice;
};
// The position in this array is the item number used for the row, the highlight and the lookup, so
// the digit 0 belongs to item 5.
constexpr std::array<MenuItem, 6> MENU_ITEMS = {{
    {'1', "翻翻日历，回首度过的时光", Choice::calendar},
    {'2', "查看硬盘型号及使用情况", Choice::hard_disks},
    {'3', "查看网络(若有Novell网)", Choice::network},
    {'4', "查看显示卡 及 主板BIOS", Choice::display_and_bios},
    {'5', "查看CPU、FPU等其他硬件", Choice::hardware},
    {'0', "再见(Exit)祝您一路平安", Choice::exit},
}};
constexpr int LAST_ITEM = static_cast<int>(MENU_ITEMS.size()) - 1;
constexpr int MENU_COLUMN = 3;
constexpr int MENU_FIRST_ROW = 3;
constexpr int MENU_ROW_STEP = 2;
constexpr qivo::ClassMasks MENU_MASKS{.letters = 5, .other = 9, .digits = 1};

int item_of_digit(std::uint8_t c) {
  for (int i = 0; i <= LAST_ITEM; ++i) {
    if (static_cast<std::uint8_t>(MENU_ITEMS[i].digit) == c) return i;
  }
  return -1;
}

// Bytes as DOS paragraphs of 16, rounded up.
constexpr std::uint16_t paragraphs_of(std::uint16_t bytes) {
  // The sum is computed as int and does not wrap at 16 bits: 8000 bytes give 500 paragraphs, 8001
  // give 501.
  return static_cast<std::uint16_t>((bytes + 15) / 16);
}

DateRecord system_date(pc::Dos& dos) {
  const pc::DosDate date = dos.date();
  const pc::DosTime time = dos.time();
  DateRecord today;
  today.weekday_flags = static_cast<std::uint8_t>(dos.weekday());
  today.seconds = static_cast<std::uint8_t>(time.second);
  today.minutes = static_cast<std::uint8_t>(time.minute);
  today.hours = static_cast<std::uint8_t>(time.hour);
  today.day = static_cast<std::uint8_t>(date.day);
  today.month = static_cast<std::uint8_t>(date.month);
  today.year = static_cast<std::uint16_t>(date.year);
  return today;
}

class QivoInfo : public pc::Program {
 public:
  int run(pc::Process& process) override {
    pc::Machine& machine = process.machine();
    pc::Dos& dos = machine.dos();
    current_drive_ = dos.current_drive();
    const std::uint16_t version = dos.version();
    // The major number is in the low byte and the minor in the high byte: 0x1606 becomes 6 * 100 +
    // 22 = 622.
    facts_.dos_version = static_cast<std::uint16_t>((version & 0xFF) * 100 + (version >> 8));
    facts_.dos_entry = machine.vector(DOS_INTERRUPT);
    // Waits for three timer ticks before anything is drawn, and gives 0 if it has to give up after
    // about a second.
    facts_.speed_index = measure_speed_index(machine);
    if (!take_memory(dos)) return EXIT_CODE;

    qivo::Console con(machine);
    // Both box records go into this buffer, one behind the other, so it is sized before draw_frame
    // runs.
    con.box_buffer.resize(WINDOW_AREA_BYTES);
    std::vector<std::uint8_t> screen(SCREEN_SAVE_BYTES);
    // Must come before the first drawing, or the restore at the end would bring back the program's
    // own frame.
    con.save_area(screen, 1, 1, qivo::SCREEN_ROWS, qivo::SCREEN_COLUMNS);

    draw_frame(con);
    run_menu(con, machine);

    con.restore_area(screen, 1, 1, qivo::SCREEN_ROWS, qivo::SCREEN_COLUMNS);
    return EXIT_CODE;
  }

 private:
  // The window area and the screen save buffer are DOS memory of the program,
  // so that a machine short of memory refuses them as DOS would; the console
  // keeps the bytes themselves.
  static bool take_memory(pc::Dos& dos) {
    // The second block is requested only if the first was granted.
    return dos.allocate(paragraphs_of(WINDOW_AREA_BYTES)).error == 0 &&
           dos.allocate(paragraphs_of(SCREEN_SAVE_BYTES)).error == 0;
  }

  // Returns the size of the box's record, where the next one may start.
  static int open_box(qivo::Console& con, const BoxPlace& place) {
    con.box_colors = place.colors;
    return con.draw_box(place.x, place.y, place.w, place.h);
  }

  void draw_frame(qivo::Console& con) {
    char pattern[qivo::BACKDROP_BUFFER_SIZE];
    con.draw_backdrop(pattern);

    con.current_box = 0;
    const int title_record = open_box(con, TITLE_BOX);
    con.text_attr = YELLOW_ON_RED;
    con.put_centered(pc::gb(TITLE), TITLE_BOX.w);

    // Steps past the title's record so that the main window's does not overwrite it. From here on
    // the main window is the current box.
    con.current_box += static_cast<std::size_t>(title_record);
    open_box(con, MAIN_WINDOW);
  }

  void run_menu(qivo::Console& con, pc::Machine& machine) {
    for (;;) {
      // Drawn again on each round, because the chosen screen has used the same window.
      draw_menu(con);
      const Choice choice = MENU_ITEMS[choose_item(con)].choice;
      if (choice == Choice::exit) return;
      show(con, machine, choice);
    }
  }

  void draw_menu(qivo::Console& con) {
    con.text_attr = YELLOW_ON_BLUE;
    con.box_clear();
    con.class_masks.letters = MENU_MASKS.letters;
    con.class_masks.other = MENU_MASKS.other;
    con.class_masks.digits = MENU_MASKS.digits;
    for (int i = 0; i <= LAST_ITEM; ++i) draw_item(con, i);
  }

  // Item i goes on row 3 + 2 * i, so the six items take rows 3 to 13. The colour depends on
  // highlighted_, which must be up to date before the call.
  void draw_item(qivo::Console& con, int item) {
    con.box_goto(MENU_COLUMN, MENU_FIRST_ROW + MENU_ROW_STEP * item);
    con.text_attr = item == highlighted_ ? YELLOW_ON_RED : YELLOW_ON_BLUE;
    std::string line = "  ";
    line += MENU_ITEMS[item].digit;
    line += " -- ";
    line += pc::gb(MENU_ITEMS[item].text);
    line += "  ";
    con.put_str(line);
  }

  // The keys of the menu until one chooses an item; the chosen item stays
  // highlighted for the next time the menu is shown.
  int choose_item(qivo::Console& con) {
    for (;;) {
      const std::uint16_t key = take_key(con);
      // Digits are recognised by the low byte of the key and choose at once, without Enter; the
      // keys below are compared by their full 16-bit code.
      const int digit_item = item_of_digit(static_cast<std::uint8_t>(key & 0xFF));
      if (digit_item >= 0) {
        highlighted_ = digit_item;
        return digit_item;
      }
      switch (key) {
        case qivo::KEY_ENTER:
        case qivo::KEY_PAD_ENTER:
          return highlighted_;
        case qivo::KEY_UP:
          move_highlight(con, highlighted_ - 1);
          break;
        case qivo::KEY_DOWN:
          move_highlight(con, highlighted_ + 1);
          break;
        case qivo::KEY_HOME:
          move_highlight(con, 0);
          break;
        case qivo::KEY_END:
          move_highlight(con, LAST_ITEM);
          break;
        default:
          break;
      }
    }
  }

  void move_highlight(qivo::Console& con, int item) {
    // Targets outside the menu are ignored, so Up on the first item and Down on the last do
    // nothing instead of wrapping around.
    if (item < 0 || item > LAST_ITEM || item == highlighted_) return;
    const int previous = highlighted_;
    // Changed before the two draws, so that the first paints the old item plain and the second
    // paints the new one highlighted.
    highlighted_ = item;
    draw_item(con, previous);
    draw_item(con, highlighted_);
  }

  void show(qivo::Console& con, pc::Machine& machine, Choice choice) {
    switch (choice) {
      case Choice::calendar:
        // The date and time are read at each visit to the calendar, not once at the start.
        show_calendar(con, system_date(machine.dos()));
        break;
      case Choice::hard_disks:
        show_hard_disks(con, machine);
        break;
      case Choice::network:
        show_network(con, machine, facts_);
        break;
      case Choice::display_and_bios:
        show_bios_texts(con, machine);
        break;
      case Choice::hardware:
        show_hardware(con, machine, facts_);
        break;
      case Choice::exit:
        break;
    }
  }

  std::uint8_t current_drive_ = 0;
  StartFacts facts_;
  // Index into MENU_ITEMS; item_of_digit and move_highlight keep it within 0 to LAST_ITEM, so it
  // is used without a check.
  int highlighted_ = 0;
};

}  // namespace

void register_qivoinfo(pc::ProgramRegistry& registry) {
  registry.add(pc::ProgramInfo{"QIVOINFO.EXE",
                               "perpetual calendar 1901-2002 and machine information",
                               [] { return std::make_unique<QivoInfo>(); },
                               "QIVOINFO\n"
                               "  a full-screen menu: the perpetual calendar of 1901 to 2002 with\n"
                               "  the lunar dates, solar terms and festivals of each month\n"
                               "  menu keys: 1 to 5, or Enter on the highlighted item, open a\n"
                               "  screen; 0, or Enter on the last item, leaves; in the calendar\n"
                               "  its keys are shown, and Esc goes back to the menu\n"});
}

}  // namespace calendar
