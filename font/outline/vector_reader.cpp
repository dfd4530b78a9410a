// Vector libraries: an index of 6-byte entries (32-bit offset, 16-bit
// length) or, for the libraries named "\VL...LIB", of 3-byte offsets whose
// next entry ends the glyph; the data are strokes, or stored point lists for
// the typeface codes from 21 on.
#include <array>

#include "font/detail/outline_library.h"
#include "font/outline/outline_kinds.h"
#include "font/outline/reader_support.h"

namespace font {
namespace {

constexpr uint32_t VECTOR_OFFSET_LIMIT = 4000000;
constexpr int FIRST_POINT_LIST_CODE = 21;

std::optional<GlyphData> index_entry(OutlineSource& source, int index) {
  std::array<uint8_t, 6> e{};
  GlyphData g;
  if (source.open.three_byte_index) {
    if (source.library.read_at(static_cast<uint32_t>(index) * 3, e) < 6) return std::nullopt;
    g.offset = le24(e.data());
    uint32_t next = le24(e.data() + 3);
    g.length = next > g.offset ? next - g.offset : 0;
  } else {
    if (source.library.read_at(static_cast<uint32_t>(index) * 6, e) < 6) return std::nullopt;
    g.offset = le32(e.data());
    g.length = le16(e.data() + 4);
  }
  if (g.length < 1 || g.length > MAX_GLYPH_BYTES || g.offset < MIN_DATA_OFFSET ||
      g.offset >= VECTOR_OFFSET_LIMIT)
    return std::nullopt;
  return g;
}

class Reader : public OutlineReader {
 public:
  int read(OutlineSource& source, const OutlineRequest& request, OutlineData& out) const override {
    std::optional<GlyphData> where = index_entry(source, request.glyph_index);
    if (!where) return OUTLINE_MISSING;
    std::optional<std::span<uint8_t>> data =
        read_glyph_data(source.library, source.work, *where, MAX_GLYPH_BYTES);
    if (!data) return OUTLINE_FILE_ERROR;
    const OutlineTypeface& face =
        OUTLINE_TYPEFACE_TABLE[static_cast<std::size_t>(request.typeface)];
    int words = load_vector_points(source.work, *data, face.code >= FIRST_POINT_LIST_CODE);
    if (words <= 0) return words;
    out.vector = true;
    out.vector_words = words;
    out.unit = face.unit;
    out.overlap = source.style.overlap;
    return 0;
  }
};

}  // namespace

const OutlineReader& vector_reader() {
  static const Reader reader;
  return reader;
}

}  // namespace font
