#include "pc/font8x16.h"

#include <cstddef>

namespace pc {
namespace {

using Glyph = std::array<uint8_t, kFontHeight>;

// Until the glyph table is drawn: blanks, an underline and hollow boxes.
constexpr std::array<Glyph, 256> make_font() {
  std::array<Glyph, 256> font{};
  for (int c = 0x21; c < 0x100; ++c) {
    Glyph g{};
    if (c == '_') {
      g[13] = 0xFE;
    } else {
      g[3] = 0x7C;
      for (int r = 4; r < 11; ++r) g[static_cast<size_t>(r)] = 0x44;
      g[11] = 0x7C;
    }
    font[static_cast<size_t>(c)] = g;
  }
  return font;
}

constexpr std::array<Glyph, 256> kFont = make_font();

}  // namespace

const std::array<uint8_t, kFontHeight>& font8x16_glyph(uint8_t character) {
  return kFont[character];
}

}  // namespace pc
