// China Dragon: interrupt 10h 95FDh tells its version; glyphs come through
// interrupt 16h: 80h for the fixed 16 and 24 dots, A0h for any size.
// Before version 4 it stores the bits of a byte the other way round.
#include <algorithm>
#include <vector>

#include "font/systems/system_call.h"

#include "pc/machine/machine.h"

namespace font {
namespace {

constexpr uint8_t DRAGON_PROBE_AH = 0x95, DRAGON_PROBE_AL = 0xFD;
constexpr uint8_t DRAGON_FIXED = 0x80, DRAGON_SCALABLE = 0xA0;
constexpr int REVERSED_BITS_BEFORE = 4;
constexpr int SMALL_UP_TO = 36, FIXED_24_BELOW = 64;  // width + height
constexpr int LAST_FACE = 31;

// The 24-dot faces of typefaces 0 to 3: t + 1, with 3 and 4 exchanged.
int face_24(int typeface) {
  const int f = typeface + 1;
  return f == 3 ? 4 : f == 4 ? 3 : f;
}

// Gives a 16 x 16 or 24 x 24 glyph whatever w and h are; those are only passed on to the service.
std::optional<DotGlyph> fixed_glyph(ServiceState& state, int size, int face, uint16_t code, int w,
                                    int h) {
  const int version = state.system_font.value;
  SystemBuffer buffer(state, 2 * 72);
  if (!buffer.ok()) return std::nullopt;
  pc::Regs r;
  r.set_ah(DRAGON_FIXED);
  r.set_cl(static_cast<uint8_t>(face));
  r.dx = code;
  r.di = static_cast<uint16_t>(w);
  r.si = static_cast<uint16_t>(h);
  r.es = buffer.address().segment;
  r.bx = buffer.address().offset;
  // Cleared before the call, so that a carry found afterwards is the service's refusal.
  r.carry = false;
  system_interrupt(state, 0x16, r);
  if (r.carry) return std::nullopt;
  DotGlyph g;
  g.width = g.height = size;
  g.row_bytes = size / 8;
  if (size == 16) {
    // 16 left bytes, then 16 right ones: into rows of two.
    copy_bytes_to_work_area(state, buffer.address(), 32);
    // The copy is needed because interleaving in place would overwrite bytes not yet read. Row 3
    // takes bytes 3 and 19 and goes to bytes 6 and 7.
    std::vector<uint8_t> halves(state.work_area.begin(), state.work_area.begin() + 32);
    for (int y = 0; y < 16; ++y) {
      state.work_area[static_cast<size_t>(2 * y)] = halves[static_cast<size_t>(y)];
      state.work_area[static_cast<size_t>(2 * y + 1)] = halves[static_cast<size_t>(16 + y)];
    }
    return g;
  }
  copy_bytes_to_work_area(state, buffer.address(), 72);
  // Lead bytes below B0h are symbols. Before version 4 these alone have reversed bits and rows
  // running across; all other 24-dot glyphs are marked vertical.
  const bool symbol = (code >> 8) < 0xB0;
  if (symbol && version < REVERSED_BITS_BEFORE) reverse_bits_in_work_area(state, 72);
  g.orientation = (!symbol || version >= REVERSED_BITS_BEFORE) ? GlyphOrientation::vertical
                                                               : GlyphOrientation::horizontal;
  return g;
}

}  // namespace

int probe_china_dragon(ServiceState& state) {
  pc::Regs r;
  r.set_ah(DRAGON_PROBE_AH);
  r.set_al(DRAGON_PROBE_AL);
  system_interrupt(state, 0x10, r);
  // AL still holding FDh means that nobody answered; otherwise AH is the version.
  return r.al() != DRAGON_PROBE_AL ? r.ah() : SYSTEM_NO_ANSWER;
}

std::optional<DotGlyph> read_china_dragon_glyph(ServiceState& state,
                                                fontproto::FontRequestBlock& block) {
  const int w = clamp_size(block.get(fontproto::field::WIDTH));
  const int h = clamp_size(block.get(fontproto::field::HEIGHT));
  const int t = block.get(fontproto::field::TYPEFACE);
  const uint16_t code = block.get(fontproto::field::CHAR_CODE);
  const int version = state.system_font.value;
  const int s = w + h;
  if (s <= SMALL_UP_TO) return fixed_glyph(state, 16, 0, code, w, h);
  if (s < FIXED_24_BELOW && version < REVERSED_BITS_BEFORE && t <= 3)
    return fixed_glyph(state, 24, face_24(t), code, w, h);
  if (w == 0 || h == 0) return std::nullopt;
  const int face = t + 6 > LAST_FACE ? 6 : t + 6;
  pc::Regs r;
  r.set_ah(DRAGON_SCALABLE);
  r.set_cl(static_cast<uint8_t>(face));
  r.dx = code;
  r.di = static_cast<uint16_t>(w);
  r.si = static_cast<uint16_t>(h);
  r.carry = false;
  system_interrupt(state, 0x16, r);
  if (r.carry) return fixed_glyph(state, 24, t <= 3 ? face_24(t) : 1, code, w, h);
  const int row_bytes = (w + 7) / 8;
  const int stride = glyph_stride(w, h);
  if (!copy_rows_to_work_area(state, pc::FarPtr{r.ds, r.si}, row_bytes, h, stride))
    return std::nullopt;
  if (version < REVERSED_BITS_BEFORE)
    reverse_bits_in_work_area(state, stride * std::max(h, stride * 8));
  const int unused = row_bytes * 8 - w;
  if (unused > 0) {
    const auto keep = static_cast<uint8_t>(0xFF << unused);
    for (int y = 0; y < h; ++y)
      state.work_area[static_cast<size_t>(y * stride + row_bytes - 1)] &= keep;
  }
  return horizontal_glyph(w, h);
}

}  // namespace font
