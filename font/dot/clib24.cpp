// The 24-dot libraries of one typeface each (CLIBS.DOT, CLIBF.DOT,
// CLIBK.DOT, CLIBH.DOT): every character area, stored by columns.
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

const DotReader& clib24_reader() {
  static const WpsStyleReader reader(LAYOUT);
  return reader;
}

}  // namespace font
