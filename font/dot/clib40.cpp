// The compressed 40-dot library (CLIB40J.YS): 40-dot symbols, FangSong,
// Kai and Hei and 48-dot Song, each kind with its code table and index.
#include "font/dot/dot_families.h"
#include "font/dot/wps_style.h"

namespace font {
namespace {

constexpr WpsStyleLayout LAYOUT = {.rows_absent_24 = 0,
                                   .base_24 = 0,
                                   .vertical_24 = true,
                                   .strips = false,
                                   .large_base = 0,
                                   .kind_bases = true,
                                   .three_byte_index = false};

}  // namespace

const DotReader& clib40_reader() {
  static const WpsStyleReader reader(LAYOUT);
  return reader;
}

}  // namespace font
