// The WPS 6.0 libraries (CLIB16J.DOT ... CLIB48H.DOT): every glyph in
// vertical strips, the large ones compressed behind absolute 3-byte offsets.
// CLIB16J.DOT's Chinese rows are taken to lie as in the other 16-dot files:
// six rows lowered from 0xB0 on.
#include "font/dot/dot_families.h"
#include "font/dot/wps_style.h"

namespace font {
namespace {

constexpr WpsStyleLayout LAYOUT = {.rows_absent_24 = 4,
                                   .base_24 = 0,
                                   .vertical_24 = false,
                                   .strips = true,
                                   .large_base = 0,
                                   .kind_bases = false,
                                   .three_byte_index = true};

}  // namespace

const DotReader& wps6_reader() {
  static const WpsStyleReader reader(LAYOUT);
  return reader;
}

}  // namespace font
