// Screen capture: with no dot-matrix library at all, a resident Chinese
// system draws the character in graphics mode and the glyph is copied from
// the screen.
#include <algorithm>

#include "font/detail/dot_library.h"
#include "pc/machine/machine.h"

namespace font {
namespace {

constexpr uint16_t kCrtcIndex = 0x3D4;
constexpr uint16_t kCrtcData = 0x3D5;
constexpr uint8_t kStartHigh = 0x0C;
constexpr uint8_t kStartLow = 0x0D;
constexpr uint8_t kVideoInterrupt = 0x10;
constexpr uint8_t kSetCursor = 0x02;
constexpr uint8_t kWriteCharacter = 0x09;
constexpr uint8_t kBrightWhite = 0x0F;
constexpr uint8_t kProbeCharacter = 0x5F;  // '_': its stroke shows where glyphs sit
constexpr int kBytesPerLine = 80;
constexpr int kFirstProbeLine = 8;
constexpr int kLastProbeLine = 19;
constexpr int kBaselineLine = 13;
constexpr int kGlyphRows = 16;

void set_cursor(pc::Machine& m, int row, int column) {
  pc::Regs r;
  r.set_ah(kSetCursor);
  r.set_bh(0);
  r.set_dh(static_cast<uint8_t>(row));
  r.set_dl(static_cast<uint8_t>(column));
  m.interrupt(kVideoInterrupt, r);
}

void write_character(pc::Machine& m, uint8_t character) {
  pc::Regs r;
  r.set_ah(kWriteCharacter);
  r.set_al(character);
  r.set_bh(0);
  r.set_bl(kBrightWhite);
  r.cx = 1;
  m.interrupt(kVideoInterrupt, r);
}

uint16_t display_start(pc::Machine& m) {
  m.out(kCrtcIndex, kStartHigh);
  uint8_t high = m.in(kCrtcData);
  m.out(kCrtcIndex, kStartLow);
  uint8_t low = m.in(kCrtcData);
  return static_cast<uint16_t>(high << 8 | low);
}

uint8_t screen_byte(pc::Machine& m, int offset) {
  return m.memory().peek8({pc::kVgaSegment, static_cast<uint16_t>(offset)});
}

int find_row_offset(pc::Machine& m) {
  set_cursor(m, 0, 0);
  write_character(m, kProbeCharacter);
  int line = kFirstProbeLine;
  while (line <= kLastProbeLine && screen_byte(m, kBytesPerLine * line) == 0) ++line;
  return (line - kBaselineLine) * kBytesPerLine;
}

}  // namespace

std::optional<DotGlyph> capture_screen_glyph(ServiceState& state, uint16_t char_code) {
  pc::Machine& m = *state.machine;
  int start = display_start(m);
  if (!state.capture_row_offset) state.capture_row_offset = find_row_offset(m);
  set_cursor(m, 0, 0);
  write_character(m, static_cast<uint8_t>(char_code >> 8));
  set_cursor(m, 0, 1);
  write_character(m, static_cast<uint8_t>(char_code & 0xFF));
  set_cursor(m, 0, 3);
  std::span<uint8_t> work(state.work_area);
  std::fill_n(work.begin(), MAX_DOT_GLYPH_BYTES, uint8_t{0});
  int at = start + *state.capture_row_offset;
  for (int row = 0; row < kGlyphRows; ++row, at += kBytesPerLine) {
    work[static_cast<std::size_t>(2 * row)] = screen_byte(m, at);
    work[static_cast<std::size_t>(2 * row + 1)] = screen_byte(m, at + 1);
  }
  return DotGlyph{16, 16, 2, GlyphOrientation::horizontal, 0};
}

}  // namespace font
