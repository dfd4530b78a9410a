/*
 * Registers a program that saves the whole screen, draws a backdrop and a text box over it, drops
 * keys until Esc and then puts the saved screen back.
 */
#include "common/demo/condemo.h"

#include <memory>
#include <vector>

#include "common/console.h"
#include "pc/machine/charset.h"
#include "pc/machine/machine.h"

namespace qivo {

namespace {

class ConsoleDemo : public pc::Program {
 public:
  int run(pc::Process& process) override {
    Console con(process.machine());
    std::vector<uint8_t> screen(FULL_SCREEN_SAVE_SIZE);
    // Must precede all drawing, or the final restore would bring back the demo's own picture; the
    // buffer takes 2 + 2 * 25 * 80 = 4002 bytes.
    con.save_area(screen, 1, 1, SCREEN_ROWS, SCREEN_COLUMNS);

    char pattern[BACKDROP_BUFFER_SIZE];
    con.draw_backdrop(pattern);
    con.draw_box(16, 8, 48, 5);
    con.box_goto(1, 1);
    con.put_centered(pc::gb("中文表格"), 48);
    // Centred by hand: seven double-byte characters fill 14 of the 48 interior columns, leaving
    // (48 - 14) / 2 = 17 before column 18.
    con.box_goto(18, 3);
    con.put_str(pc::gb("┌──┬──┐"));
    con.box_goto(1, 5);
    con.put_centered(pc::gb("按 Esc 退出"), 48);

    while (con.bios_key(0) != KEY_ESC) {
    }
    con.restore_area(screen, 1, 1, SCREEN_ROWS, SCREEN_COLUMNS);
    return 0;
  }
};

}  // namespace

void register_condemo(pc::ProgramRegistry& registry) {
  // The factory makes a new ConsoleDemo on each call.
  registry.add(pc::ProgramInfo{"CONDEMO.EXE", "console demonstration: backdrop, box, Esc ends",
                               [] { return std::make_unique<ConsoleDemo>(); },
                               "CONDEMO\n"
                               "  draws the patterned backdrop and a box with Chinese text and a\n"
                               "  table line on the 80 x 25 screen; Esc ends it\n"});
}

}  // namespace qivo
