// The table-line characters of row 0xA9 from QIVOFONT.DAT: 3-byte absolute
// offsets by trail byte (the next entry ends a glyph), vector strokes in a
// 128 unit square, not scrambled.
#include <array>

#include "font/outline/font_data_layout.h"
#include "font/outline/outline_kinds.h"
#include "font/outline/reader_support.h"

namespace font {
namespace {

class Reader : public OutlineReader {
 public:
  int read(OutlineSource& source, const OutlineRequest& request, OutlineData& out) const override {
    int lo = request.char_code & 0xFF;
    std::array<uint8_t, 6> e{};
    uint32_t position = DAT_TABLE_LINE_INDEX + 3 * static_cast<uint32_t>(lo);
    if (source.library.read_at(position, e) < 6) return OUTLINE_FILE_ERROR;
    GlyphData where{le24(e.data()), 0};
    uint32_t next = le24(e.data() + 3);
    if (where.offset == 0 || next <= where.offset || next - where.offset > MAX_GLYPH_BYTES)
      return OUTLINE_MISSING;
    where.length = next - where.offset;
    std::optional<std::span<uint8_t>> data =
        read_glyph_data(source.library, source.work, where, MAX_GLYPH_BYTES);
    if (!data) return OUTLINE_FILE_ERROR;
    int words = load_vector_points(source.work, *data, false);
    if (words <= 0) return words;
    out.vector = true;
    out.vector_words = words;
    out.unit = TABLE_LINE_UNIT;
    // The vector fills take no overlap letter.
    out.overlap = 0;
    return 0;
  }
};

}  // namespace

const OutlineReader& table_line_reader() {
  static const Reader reader;
  return reader;
}

}  // namespace font
