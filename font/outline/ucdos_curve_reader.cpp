// UCDOS curve libraries: 6-byte index entries (28-bit offset, 16-bit
// length) and nibble-coded curve commands; an entry of length 0 is a glyph
// without contours.
#include <array>

#include "font/outline/decoders.h"
#include "font/outline/outline_kinds.h"
#include "font/outline/reader_support.h"

namespace font {
namespace {

constexpr uint32_t UCDOS_OFFSET_MASK = 0x0FFFFFFF;

class Reader : public OutlineReader {
 public:
  int read(OutlineSource& source, const OutlineRequest& request, OutlineData& out) const override {
    std::array<uint8_t, 6> e{};
    if (source.library.read_at(static_cast<uint32_t>(request.glyph_index) * 6, e) < 6)
      return OUTLINE_MISSING;
    GlyphData where{le32(e.data()) & UCDOS_OFFSET_MASK, le16(e.data() + 4)};
    out.stream_bytes = 0;
    if (where.length != 0) {
      std::optional<std::span<uint8_t>> data =
          read_glyph_data(source.library, source.work, where, OUTLINE_DATA_BYTES);
      if (!data) return OUTLINE_FILE_ERROR;
      out.stream_bytes = decode_ucdos_curve(*data, source.work.stream).written;
    }
    out.unit = source.style.unit_size;
    out.overlap = source.style.overlap;
    return 0;
  }
};

}  // namespace

const OutlineReader& ucdos_curve_reader() {
  static const Reader reader;
  return reader;
}

}  // namespace font
