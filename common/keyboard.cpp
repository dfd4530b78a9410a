// Keys: through the BIOS keyboard service, or straight from the key buffer in
// the BIOS data area (which also sees the words the BIOS service would
// translate), with and without a time-out.
#include "common/console.h"
#include "pc/machine/interrupts.h"
#include "pc/machine/machine.h"
#include "pc/machine/regs.h"

namespace qivo {

namespace {

using pc::CTRL_BREAK_INTERRUPT;
using pc::KEYBOARD_INTERRUPT;
constexpr int TICKS_PER_SECOND = 18;

pc::FarPtr bda_field(uint16_t offset) {
  return pc::FarPtr{pc::bda::SEGMENT, offset};
}

// Extended keys of the enhanced keyboard carry 0xE0 or 0xF0 as character;
// the programs know them by their plain words.
uint16_t normalize_key(uint16_t word) {
  uint8_t ch = pc::Regs::low(word);
  if (ch == 0xE0 || ch == 0xF0) word = static_cast<uint16_t>(word & 0xFF00);
  return word == 0 ? KEY_BREAK : word;
}

// Points the Ctrl-Break vector at an empty routine while it lives, so that a
// break during a BIOS key call cannot reach the program's or DOS's handler.
class BreakVectorGuard {
 public:
  BreakVectorGuard(pc::Machine& machine, pc::FarPtr empty_handler)
      : machine_(machine), previous_(machine.vector(CTRL_BREAK_INTERRUPT)) {
    machine_.set_vector(CTRL_BREAK_INTERRUPT, empty_handler);
  }
  ~BreakVectorGuard() { machine_.set_vector(CTRL_BREAK_INTERRUPT, previous_); }
  BreakVectorGuard(const BreakVectorGuard&) = delete;
  BreakVectorGuard& operator=(const BreakVectorGuard&) = delete;

 private:
  pc::Machine& machine_;
  pc::FarPtr previous_;
};

}  // namespace

uint16_t Console::bda_word(uint16_t offset) {
  return machine_.memory().peek16(bda_field(offset));
}

uint16_t Console::bios_key(int fn) {
  pc::Regs r;
  r.set_ah(static_cast<uint8_t>(fn));
  {
    BreakVectorGuard guard(machine_, break_handler_);
    machine_.interrupt(KEYBOARD_INTERRUPT, r);
  }
  if (fn == 1) {
    if (r.zero) return 0;
    return r.ax == 0 ? KEY_BREAK : r.ax;
  }
  return r.ax;
}

uint16_t Console::read_key(int mode) {
  if (mode >= 2) return bda_word(pc::bda::SHIFT_STATE);
  uint16_t head = bda_word(pc::bda::KEY_HEAD);
  if (mode == 1) {
    if (head == bda_word(pc::bda::KEY_TAIL)) return 0;
    return normalize_key(bda_word(head));
  }
  while (head == bda_word(pc::bda::KEY_TAIL)) {
    machine_.idle();
    head = bda_word(pc::bda::KEY_HEAD);
  }
  uint16_t word = bda_word(head);
  uint16_t next = static_cast<uint16_t>(head + 2);
  if (next >= bda_word(pc::bda::KEY_BUFFER_END)) next = bda_word(pc::bda::KEY_BUFFER_START);
  machine_.memory().poke16(bda_field(pc::bda::KEY_HEAD), next);
  return normalize_key(word);
}

uint16_t Console::wait_key(int t) {
  const uint32_t allowed = t > 0 ? static_cast<uint32_t>(t) * TICKS_PER_SECOND
                                 : static_cast<uint32_t>(-static_cast<int64_t>(t));
  const uint32_t start = ticks();
  for (;;) {
    if (read_key(1) != 0) return read_key(0);
    uint32_t now = ticks();
    // A count that went back means midnight passed: treat it as time out.
    if (now < start || now - start > allowed) return KEY_TIMEOUT;
    machine_.idle();
  }
}

void Console::flush_keys() {
  while (bios_key(1) != 0) bios_key(0);
  while (read_key(1) != 0) read_key(0);
}

}  // namespace qivo
