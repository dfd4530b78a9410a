/*
 * Reads single keys and whole answers, choosing the source anew for each key: the machine's BIOS
 * keyboard or one-byte DOS reads. The line reader is built on the key reader and adds echo and
 * editing for keyboard keys only. A flag kept between calls remembers that standard input last
 * gave a CR, so that the LF of a CR LF pair is not taken as a second Enter.
 */
#include "common/key_input.h"

#include <cstdint>
#include <span>

#include "common/textline.h"
#include "pc/bios/bios.h"
#include "pc/bios/keyboard.h"
#include "pc/dos/dos.h"
#include "pc/machine/machine.h"
#include "pc/machine/regs.h"

namespace qivo {
namespace {

constexpr uint16_t STANDARD_INPUT = 0;
constexpr int LINE_FEED = '\n';
constexpr int CARRIAGE_RETURN = '\r';
constexpr int BACKSPACE = 0x08;

}  // namespace

bool KeyInput::keyboard_has_keys() {
  pc::Keyboard& keyboard = machine_.bios().keyboard();
  return !keyboard.empty() || !keyboard.source_used_up();
}

int KeyInput::read_standard_input() {
  uint8_t byte = 0;
  const auto got = machine_.dos().read(STANDARD_INPUT, std::span<uint8_t>(&byte, 1));
  // A failed read and the end of the input both become -1.
  if (!got.ok() || got.value == 0) return -1;
  return byte;
}

int KeyInput::read_key() {
  if (keyboard_has_keys()) return pc::Regs::low(machine_.bios().read_key());
  int key = read_standard_input();
  if (skip_line_feed_ && key == LINE_FEED) key = read_standard_input();
  skip_line_feed_ = key == CARRIAGE_RETURN;
  return key == LINE_FEED ? CARRIAGE_RETURN : key;
}

bool KeyInput::read_line(std::string& line) {
  line.clear();
  for (;;) {
    // Asked before read_key, because taking the key may leave the keyboard with none.
    const bool from_keyboard = keyboard_has_keys();
    const int key = read_key();
    if (key == -1) return !line.empty();
    if (key == CARRIAGE_RETURN) {
      if (from_keyboard) print_newline(machine_.dos());
      return true;
    }
    if (!from_keyboard) {
      // Bytes beyond the limit are still consumed up to the line end, so they do not leak into the
      // next answer.
      if (line.size() < LINE_EXPANDED_MAX) line.push_back(static_cast<char>(key));
      continue;
    }
    // DOS echoes what it reads from the keyboard as a line.
    std::string echo;
    if (key == BACKSPACE) {
      if (line.empty()) continue;
      line.pop_back();
      echo = "\b \b";
    } else if (key >= ' ' || key == '\t') {
      if (line.size() >= LINE_EXPANDED_MAX) continue;
      line.push_back(static_cast<char>(key));
      echo.push_back(static_cast<char>(key));
    }
    print_str(machine_.dos(), echo);
  }
}

std::string KeyInput::read_line() {
  std::string line;
  read_line(line);
  return line;
}

}  // namespace qivo
