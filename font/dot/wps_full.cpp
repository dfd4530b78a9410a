// The WPS full library (XSDOS.LPH): 16-dot and 24-dot glyphs plain, the
// 24-dot part after the 81 rows of the 16-dot one and stored by columns,
// the larger sizes compressed after the end of the 24-dot part.
#include "font/dot/dot_families.h"
#include "font/dot/wps_style.h"

namespace font {
namespace {

constexpr WpsStyleLayout LAYOUT = {.rows_absent_24 = 6,
                                   .base_24 = 243648,
                                   .vertical_24 = true,
                                   .strips = false,
                                   .large_base = 791856,
                                   .kind_bases = true,
                                   .three_byte_index = false};

}  // namespace

const DotReader& wps_full_reader() {
  static const WpsStyleReader reader(LAYOUT);
  return reader;
}

}  // namespace font
