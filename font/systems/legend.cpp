// Legend: found by its signature beside the interrupt 66h handler; glyphs of
// any size (19h) from 56 pixels of width plus height on, fixed 24 x 24 ones
// (14h) below that and for faces it refused.
#include "font/systems/system_call.h"

#include "pc/machine/machine.h"

namespace font {
namespace {

constexpr uint8_t LEGEND_INTERRUPT = 0x66;
constexpr uint8_t LEGEND_SCALABLE = 0x19;
constexpr uint8_t LEGEND_FIXED = 0x14;
constexpr int LEGEND_SCALABLE_FROM = 56;  // width + height
constexpr int FIXED_SIZE = 24;
constexpr int FIXED_BYTES = FIXED_SIZE * FIXED_SIZE / 8;

// Typefaces 1, 2 and 3 become faces 3, 1 and 2; every other typeface uses face 0.
int legend_face(int typeface) {
  switch (typeface) {
    case 1:
      return 3;
    case 2:
      return 1;
    case 3:
      return 2;
    default:
      return 0;
  }
}

}  // namespace

int probe_legend(ServiceState& state) {
  return resident_signature(state, LEGEND_INTERRUPT, "LXPC-DEV", 24, 0x66) ? 1 : SYSTEM_NO_ANSWER;
}

std::optional<DotGlyph> read_legend_glyph(ServiceState& state, fontproto::FontRequestBlock& block) {
  const int w = clamp_size(block.get(fontproto::field::WIDTH));
  const int h = clamp_size(block.get(fontproto::field::HEIGHT));
  const int face = legend_face(block.get(fontproto::field::TYPEFACE));
  const uint16_t code = block.get(fontproto::field::CHAR_CODE);
  SystemBuffer buffer(state, static_cast<int>(state.work_area.size()));
  if (!buffer.ok()) return std::nullopt;
  if (w + h >= LEGEND_SCALABLE_FROM && w > 0 && h > 0 && face_available(state, face)) {
    pc::Regs r;
    r.set_bl(LEGEND_SCALABLE);
    r.set_bh(static_cast<uint8_t>(face));
    r.ax = code;
    r.cx = static_cast<uint16_t>(w);
    r.dx = static_cast<uint16_t>(h);
    r.es = buffer.address().segment;
    r.di = buffer.address().offset;
    r.carry = false;
    system_interrupt(state, LEGEND_INTERRUPT, r);
    if (!r.carry) {
      if (!copy_rows_to_work_area(state, buffer.address(), (w + 7) / 8, h, glyph_stride(w, h)))
        return std::nullopt;
      return horizontal_glyph(w, h);
    }
    mark_face_refused(state, face);
  }
  pc::Regs r;
  r.set_bl(LEGEND_FIXED);
  r.set_bh(static_cast<uint8_t>(face));
  r.ax = code;
  r.es = buffer.address().segment;
  r.di = buffer.address().offset;
  r.carry = false;
  system_interrupt(state, LEGEND_INTERRUPT, r);
  if (r.carry) return std::nullopt;
  copy_bytes_to_work_area(state, buffer.address(), FIXED_BYTES);
  DotGlyph g;
  g.width = g.height = FIXED_SIZE;
  g.row_bytes = FIXED_SIZE / 8;
  g.orientation = GlyphOrientation::vertical;
  return g;
}

}  // namespace font
