// The register set that register-level services (interrupts, far routines)
// take and give back.
#pragma once

#include <cstdint>

namespace pc {

// Holds 16-bit registers and two flags, all starting at zero, and gives byte access to the halves
// of ax, bx, cx and dx. The halves are not stored: getters cut them out of the word and setters
// rebuild it, so both views agree.
struct Regs {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
  uint16_t si = 0, di = 0, bp = 0, sp = 0;
  uint16_t ds = 0, es = 0, ss = 0;
  bool carry = false;
  bool zero = false;

  static constexpr uint8_t high(uint16_t r) { return static_cast<uint8_t>(r >> 8); }
  static constexpr uint8_t low(uint16_t r) { return static_cast<uint8_t>(r & 0xFF); }
  // The high byte comes first: word(0x12, 0x34) is 0x1234.
  static constexpr uint16_t word(uint8_t hi, uint8_t lo) {
    return static_cast<uint16_t>((hi << 8) | lo);
  }

  uint8_t ah() const { return high(ax); }
  uint8_t al() const { return low(ax); }
  uint8_t bh() const { return high(bx); }
  uint8_t bl() const { return low(bx); }
  uint8_t ch() const { return high(cx); }
  uint8_t cl() const { return low(cx); }
  uint8_t dh() const { return high(dx); }
  uint8_t dl() const { return low(dx); }
  // Each byte setter reads the other half back first, so with ax 0x1234 set_ah(0x56) leaves
  // 0x5634.
  void set_ah(uint8_t v) { ax = word(v, al()); }
  void set_al(uint8_t v) { ax = word(ah(), v); }
  void set_bh(uint8_t v) { bx = word(v, bl()); }
  void set_bl(uint8_t v) { bx = word(bh(), v); }
  void set_ch(uint8_t v) { cx = word(v, cl()); }
  void set_cl(uint8_t v) { cx = word(ch(), v); }
  void set_dh(uint8_t v) { dx = word(v, dl()); }
  void set_dl(uint8_t v) { dx = word(dh(), v); }
};

}  // namespace pc
