// Row 0xAD from QIVOFONT.DAT: 3-byte entries (16-bit offset from the
// region's start, length byte) for the trail bytes from 0xA1, scrambled
// WPS nibble streams in the unit square of QIVOFONT.DAT.
#include <array>

#include "font/outline/font_data_layout.h"
#include "font/outline/outline_kinds.h"
#include "font/outline/reader_support.h"

namespace font {
namespace {

constexpr int FIRST_TRAIL = 0xA1;

class Reader : public OutlineReader {
 public:
  int read(OutlineSource& source, const OutlineRequest& request, OutlineData& out) const override {
    int lo = request.char_code & 0xFF;
    if (lo < FIRST_TRAIL || lo > ROW_AD_LAST_TRAIL) return OUTLINE_OUT_OF_RANGE;
    std::array<uint8_t, 3> e{};
    uint32_t position = DAT_ROW_AD_OUTLINES + 3 * static_cast<uint32_t>(lo - FIRST_TRAIL);
    if (source.library.read_at(position, e) < 3) return OUTLINE_FILE_ERROR;
    GlyphData where{DAT_ROW_AD_OUTLINES + le16(e.data()), e[2]};
    if (where.length == 0 || where.offset + where.length > DAT_ROW_AD_END) return OUTLINE_MISSING;
    out.stream_bytes =
        decode_wps_glyph(source.library, source.work, where, source.work.stream, true);
    if (out.stream_bytes == 0) return OUTLINE_BAD_DATA;
    out.unit = DAT_OUTLINE_UNIT;
    out.overlap = 'N';
    out.components = font_data_components(source.font_data, source.work);
    return 0;
  }
};

}  // namespace

const OutlineReader& row_ad_reader() {
  static const Reader reader;
  return reader;
}

}  // namespace font
