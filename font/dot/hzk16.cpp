// HZK16 and HZK16F: 16 x 16 glyphs of 32 bytes, rows of two bytes. Three
// layouts are told apart by the file's length (the opener records the
// variant): without the rows 0xAA-0xAF, with every row, and with one row
// left out after 0xA9.
#include "font/dot/dot_families.h"
#include "font/dot/plain_style.h"

namespace font {
namespace {

constexpr int LAST_SYMBOL_LEAD = 0xA9;
constexpr int GLYPH_BYTES = 32;

int lead_in_variant(int lead, int variant) {
  if (lead <= LAST_SYMBOL_LEAD) return lead;
  if (variant == 0) return lead - 6;
  if (variant == 2) return lead - 1;
  return lead;
}

class Reader : public DotReader {
 public:
  std::optional<DotGlyph> read(DotSource& source, const DotReadRequest& request,
                               std::span<uint8_t> work) const override {
    int lead = lead_in_variant(request.char_code >> 8, source.open.hzk16_variant);
    read_plain_library_glyph(source, lead, request.char_code & 0xFF, GLYPH_BYTES, work);
    return DotGlyph{16, 16, 2, GlyphOrientation::horizontal, 0};
  }
};

}  // namespace

const DotReader& hzk16_reader() {
  static const Reader reader;
  return reader;
}

}  // namespace font
