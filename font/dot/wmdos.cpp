// The WMDOS libraries (GJ24S.DAT ...): one size and typeface each, every
// character area from row 0xA1 on, stored by rows.
#include "font/dot/dot_families.h"
#include "font/dot/plain_style.h"

namespace font {
namespace {

class Reader : public DotReader {
 public:
  std::optional<DotGlyph> read(DotSource& source, const DotReadRequest& request,
                               std::span<uint8_t> work) const override {
    int size = glyph_bytes(request.size_class);
    read_plain_library_glyph(source, request.char_code >> 8, request.char_code & 0xFF, size, work);
    int pixels = glyph_pixels(request.size_class);
    return DotGlyph{pixels, pixels, glyph_row_bytes(request.size_class),
                    GlyphOrientation::horizontal, 0};
  }
};

}  // namespace

const DotReader& wmdos_reader() {
  static const Reader reader;
  return reader;
}

}  // namespace font
