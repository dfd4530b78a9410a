#include "font/dot/plain_style.h"

#include <algorithm>

#include "font/dot/dot_driver.h"
#include "font/dot/dot_layout.h"

namespace font {

void read_plain_library_glyph(DotSource& source, int lead, int trail, std::size_t size,
                              std::span<uint8_t> work) {
  std::fill_n(work.begin(), MAX_DOT_GLYPH_BYTES, uint8_t{0});
  int64_t offset = int64_t{gb_index(lead, trail)} * static_cast<int64_t>(size);
  read_plain_glyph(source.file, offset, work.first(size));
}

int lead_in_sized_file(int lead) {
  // 0xB0 becomes 0xA1, so the first Chinese character has index 0.
  return lead >= FIRST_CHINESE_LEAD ? lead - ROWS_BEFORE_CHINESE : lead;
}

std::string one_size_name_part(int n) {
  constexpr std::string_view KINDS = "TSFKH";
  const int f = n - FIRST_ONE_SIZE_LIBRARY;
  return two_digits(24 + 8 * (f / 5)) + KINDS[static_cast<std::size_t>(f % 5)];
}

}  // namespace font
