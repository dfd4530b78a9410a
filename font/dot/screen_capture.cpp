// Screen capture: with no dot-matrix library at all, a resident Chinese
// system draws the character in graphics mode and the glyph is copied from
// the screen.
#include <algorithm>

#include "font/detail/dot_library.h"
#include "pc/machine/interrupts.h"
#include "pc/machine/machine.h"

namespace font {
namespace {

constexpr uint16_t CRTC_INDEX = 0x3D4;
constexpr uint16_t CRTC_DATA = 0x3D5;
constexpr uint8_t START_HIGH = 0x0C;
constexpr uint8_t START_LOW = 0x0D;
using pc::VIDEO_INTERRUPT;
constexpr uint8_t SET_CURSOR = 0x02;
constexpr uint8_t WRITE_CHARACTER = 0x09;
constexpr uint8_t BRIGHT_WHITE = 0x0F;
constexpr uint8_t PROBE_CHARACTER = 0x5F;  // '_': its stroke shows where glyphs sit
constexpr int BYTES_PER_LINE = 80;
constexpr int FIRST_PROBE_LINE = 8;
constexpr int LAST_PROBE_LINE = 19;
constexpr int BASELINE_LINE = 13;
constexpr int GLYPH_ROWS = 16;

void set_cursor(pc::Machine& m, int row, int column) {
  pc::Regs r;
  r.set_ah(SET_CURSOR);
  r.set_bh(0);
  r.set_dh(static_cast<uint8_t>(row));
  r.set_dl(static_cast<uint8_t>(column));
  m.interrupt(VIDEO_INTERRUPT, r);
}

void write_character(pc::Machine& m, uint8_t character) {
  pc::Regs r;
  r.set_ah(WRITE_CHARACTER);
  r.set_al(character);
  r.set_bh(0);
  r.set_bl(BRIGHT_WHITE);
  r.cx = 1;
  m.interrupt(VIDEO_INTERRUPT, r);
}

// The index port is written before each read because the data port shows whichever register was
// selected last. Halves 0x01 and 0x40 give 0x0140.
uint16_t display_start(pc::Machine& m) {
  m.out(CRTC_INDEX, START_HIGH);
  uint8_t high = m.in(CRTC_DATA);
  m.out(CRTC_INDEX, START_LOW);
  uint8_t low = m.in(CRTC_DATA);
  return static_cast<uint16_t>(high << 8 | low);
}

// The offset is cut to 16 bits, so a position past 0xFFFF wraps to the start of the segment.
uint8_t screen_byte(pc::Machine& m, int offset) {
  return m.memory().peek8({pc::VGA_SEGMENT, static_cast<uint16_t>(offset)});
}

int find_row_offset(pc::Machine& m) {
  set_cursor(m, 0, 0);
  write_character(m, PROBE_CHARACTER);
  int line = FIRST_PROBE_LINE;
  while (line <= LAST_PROBE_LINE && screen_byte(m, BYTES_PER_LINE * line) == 0) ++line;
  return (line - BASELINE_LINE) * BYTES_PER_LINE;
}

}  // namespace

std::optional<DotGlyph> capture_screen_glyph(ServiceState& state, uint16_t char_code) {
  pc::Machine& m = *state.machine;
  int start = display_start(m);
  // The probe draws in the same cell as the character, so it has to run first. Its result is kept
  // in the service state, and later captures skip the probe.
  if (!state.capture_row_offset) state.capture_row_offset = find_row_offset(m);
  set_cursor(m, 0, 0);
  write_character(m, static_cast<uint8_t>(char_code >> 8));
  // The BIOS write function does not advance the cursor, so it is moved by hand for the trail
  // byte.
  set_cursor(m, 0, 1);
  write_character(m, static_cast<uint8_t>(char_code & 0xFF));
  // This takes the cursor off the two cells that are copied below.
  set_cursor(m, 0, 3);
  std::span<uint8_t> work(state.work_area);
  std::fill_n(work.begin(), MAX_DOT_GLYPH_BYTES, uint8_t{0});
  int at = start + *state.capture_row_offset;
  for (int row = 0; row < GLYPH_ROWS; ++row, at += BYTES_PER_LINE) {
    work[static_cast<std::size_t>(2 * row)] = screen_byte(m, at);
    work[static_cast<std::size_t>(2 * row + 1)] = screen_byte(m, at + 1);
  }
  return DotGlyph{16, 16, 2, GlyphOrientation::horizontal, 0};
}

}  // namespace font
