// The Tianhui libraries (GBJD24S ..., the symbols GBD24T): one size and kind
// each like the UCDOS files, but every size stored by rows.
#include "font/dot/dot_families.h"
#include "font/dot/plain_style.h"

namespace font {
namespace {

constexpr int PLAIN_FROM = 60;

class Reader : public DotReader {
 public:
  std::optional<DotGlyph> read(DotSource& source, const DotReadRequest& request,
                               std::span<uint8_t> work) const override {
    int size = glyph_bytes(request.size_class);
    int lead = request.char_code >> 8;
    if (size > PLAIN_FROM) lead = lead_in_sized_file(lead);
    read_plain_library_glyph(source, lead, request.char_code & 0xFF, size, work);
    int pixels = glyph_pixels(request.size_class);
    return DotGlyph{pixels, pixels, glyph_row_bytes(request.size_class),
                    GlyphOrientation::horizontal, 0};
  }
};

}  // namespace

const DotReader& tianhui_reader() {
  static const Reader reader;
  return reader;
}

}  // namespace font
