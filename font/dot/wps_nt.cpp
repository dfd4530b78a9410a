// The WPS NT library (XSVI.DOT): every glyph in vertical strips; the
// 24-dot part lacks four rows before the Chinese characters.
#include "font/dot/dot_families.h"
#include "font/dot/wps_style.h"

namespace font {
namespace {

constexpr WpsStyleLayout LAYOUT = {.rows_absent_24 = 4,
                                   .base_24 = 372632,
                                   .vertical_24 = false,
                                   .strips = true,
                                   .large_base = 0,
                                   .kind_bases = true,
                                   .three_byte_index = false};

}  // namespace

const DotReader& wps_nt_reader() {
  static const WpsStyleReader reader(LAYOUT);
  return reader;
}

}  // namespace font
