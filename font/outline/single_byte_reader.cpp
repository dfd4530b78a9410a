// QIVOFONT.DAT's single-byte outlines: ten proportional faces of the
// characters 0x21-0x7E (3-byte entries: 16-bit offset, width byte; the next
// entry ends a glyph), scrambled WPS nibble streams, and a proportional `$`
// of its own. Typeface 10 and 11-20 draw faces 0 and 0-9 monospaced: at half
// the box's width, narrow glyphs centred. Each glyph sits lowered by a
// fraction of its height that depends on the character.
#include <algorithm>
#include <array>

#include "font/outline/font_data_layout.h"
#include "font/outline/outline_kinds.h"
#include "font/outline/reader_support.h"
#include "font/outline/round_div.h"

namespace font {
namespace {

constexpr int FIRST_CHAR = 0x21;
constexpr int MONOSPACED_CELL = 64;

struct Face {
  int face = 0;
  bool monospaced = false;
};

Face face_of(int typeface) {
  if (typeface < DAT_SINGLE_BYTE_FACES) return {typeface, false};
  if (typeface == DAT_SINGLE_BYTE_FACES) return {0, true};
  if (typeface <= 2 * DAT_SINGLE_BYTE_FACES) return {typeface - DAT_SINGLE_BYTE_FACES - 1, true};
  return {0, false};
}

// How far a glyph is lowered, in 128ths of its height.
int lowering_of(int c) {
  if (c >= 'A' && c <= 'Z') return 7;
  if (c >= '0' && c <= '9') return 5;
  if (c == '_') return 57;
  return 4;
}

class Reader : public OutlineReader {
 public:
  int read(OutlineSource& source, const OutlineRequest& request, OutlineData& out) const override {
    int c = request.char_code & 0xFF;
    if (c < FIRST_CHAR || c >= FIRST_CHAR + DAT_SINGLE_BYTE_CHARS) return OUTLINE_OUT_OF_RANGE;
    OutlineWork& work = source.work;
    out.stream_bytes = 0;
    if (c == '$' && request.typeface < DAT_SINGLE_BYTE_FACES + 1) {
      std::span<uint8_t> stream(work.stream.data(), DAT_DOLLAR_BYTES);
      out.stream_bytes = source.library.read_at(DAT_DOLLAR_STREAM, stream);
      unscramble(stream.first(out.stream_bytes));
      out.advance_width = DAT_DOLLAR_WIDTH;
    } else {
      std::array<uint8_t, 6> e{};
      int face = face_of(request.typeface).face;
      uint32_t entry = static_cast<uint32_t>(face * DAT_SINGLE_BYTE_CHARS + c - FIRST_CHAR);
      if (source.library.read_at(DAT_SINGLE_BYTE_OUTLINES + 3 * entry, e) < 6)
        return OUTLINE_FILE_ERROR;
      uint32_t here = le16(e.data()), next = le16(e.data() + 3);
      out.advance_width = e[2];
      if (next < here || next - here > MAX_GLYPH_BYTES) return OUTLINE_MISSING;
      if (next > here) {
        GlyphData where{DAT_SINGLE_BYTE_OUTLINES + here, next - here};
        out.stream_bytes = decode_wps_glyph(source.library, work, where, work.stream, true);
      }
    }
    out.unit = DAT_OUTLINE_UNIT;
    out.overlap = 'N';
    out.components = font_data_components(source.font_data, work);
    out.limits_size = true;
    return 0;
  }

  OutlineLayout lay_out(const OutlineRequest& request, const OutlineData& data,
                        const OutlineBox& box) const override {
    int w = data.advance_width;
    OutlineLayout layout = fill_box_layout(box, DAT_OUTLINE_UNIT);
    layout.y_base = round_div(box.height, lowering_of(request.char_code & 0xFF), DAT_OUTLINE_UNIT);
    layout.sets_advance = true;
    if (face_of(request.typeface).monospaced) {
      if (w < MONOSPACED_CELL)
        layout.shift_x = box.shift_x + round_div((MONOSPACED_CELL - w) / 2, box.width, 128);
      layout.scale.x_scale = layout.scale.x_scale * 63 / std::max(w, MONOSPACED_CELL);
      layout.width = box.width / 2;
      layout.advance = 0;
    } else {
      layout.scale.x_unit = std::max(w, DAT_OUTLINE_UNIT);
      layout.advance = static_cast<uint16_t>(round_div(std::min(w, 128), box.width, 128));
    }
    return layout;
  }
};

}  // namespace

const OutlineReader& single_byte_reader() {
  static const Reader reader;
  return reader;
}

}  // namespace font
