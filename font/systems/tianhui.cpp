// Tianhui: interrupt 10h, DB10h to find it, DB28h for a glyph of any size,
// its faces numbered by its own table.
#include <array>

#include "font/systems/system_call.h"

namespace font {
namespace {

constexpr uint16_t TIANHUI_PROBE = 0xDB10;
constexpr uint16_t TIANHUI_GLYPH = 0xDB28;
constexpr uint16_t TIANHUI_FAILED = 0xFFFF;

// Our typefaces onto Tianhui's faces; typefaces above 25 are typeface 0.
constexpr std::array<uint8_t, 26> TIANHUI_FACES = {
    0, 1, 2, 3, 4, 11, 10, 9, 5, 7, 8, 12, 13, 18, 19, 20, 21, 23, 33, 25, 26, 27, 22, 32, 6, 24};

}  // namespace

uint8_t tianhui_face(int typeface) {
  return TIANHUI_FACES[typeface >= 0 && typeface < static_cast<int>(TIANHUI_FACES.size())
                           ? static_cast<size_t>(typeface)
                           : 0];
}

int probe_tianhui(ServiceState& state) {
  pc::Regs r;
  r.ax = TIANHUI_PROBE;
  system_interrupt(state, 0x10, r);
  return r.ax == 0xFFFF ? r.dx : SYSTEM_NO_ANSWER;
}

std::optional<DotGlyph> read_tianhui_glyph(ServiceState& state,
                                           fontproto::FontRequestBlock& block) {
  const int w = clamp_size(block.get(fontproto::field::WIDTH));
  const int h = clamp_size(block.get(fontproto::field::HEIGHT));
  if (w == 0 || h == 0) return std::nullopt;
  pc::Regs r;
  r.set_bh(tianhui_face(block.get(fontproto::field::TYPEFACE)));
  r.ax = TIANHUI_GLYPH;
  r.cx = 0;
  r.dx = block.get(fontproto::field::CHAR_CODE);
  r.si = static_cast<uint16_t>(w);
  r.di = static_cast<uint16_t>(h);
  system_interrupt(state, 0x10, r);
  if (r.ax == TIANHUI_FAILED) return std::nullopt;
  if (!copy_rows_to_work_area(state, pc::FarPtr{r.es, r.di}, (w + 7) / 8, h, glyph_stride(w, h)))
    return std::nullopt;
  return horizontal_glyph(w, h);
}

}  // namespace font
