#include "font/detail/font_selection.h"

#include <algorithm>

namespace font {
namespace {

// One is added before the size map is indexed, so symbols land in its first row and typeface 0 in
// the second.
constexpr int SYMBOL_ROW = -1;
constexpr int OUTLINE_SIZE_CLASS = 5;
constexpr int CHINESE_ROWS = 4;
constexpr int FIRST_CHINESE_LEAD = 0xB0;
constexpr int FIRST_SYMBOL_LEAD = 0xA1;
constexpr int LAST_SYMBOL_LEAD = 0xAF;
constexpr int SPECIAL_SYMBOL_LEAD = 0xAD;
constexpr int LAST_SPECIAL_SYMBOL_TRAIL = 0xF8;
constexpr int TABLE_LINE_LEAD = 0xA9;
constexpr int FIRST_TABLE_LINE_TRAIL = 0xA4;
constexpr int LAST_TABLE_LINE_TRAIL = 0xEF;
// Size classes by width + height: below 40, 56, 72, 88 and 104.
constexpr int SIZE_CLASS_LIMITS[] = {40, 56, 72, 88, 104};
// Outline typefaces whose libraries stand in for each other's numbers.
constexpr std::pair<int, int> OUTLINE_EXCHANGES[] = {{4, 7}, {7, 4}, {6, 8}, {8, 6}};

int lead_of(uint16_t code) {
  return code >> 8;
}
int trail_of(uint16_t code) {
  return code & 0xFF;
}

std::size_t at(int index) {
  return static_cast<std::size_t>(index);
}

// Returns a slot number plus one, keeping 0 for "nothing found". The order is exact class, larger
// classes, outline, then smaller ones: with class 2 empty it tries 3 and up, then outline, then 1
// and 0.
uint8_t size_entry_for(const std::array<uint8_t, DOT_SLOTS>& slot_library, int row, int size_class,
                       bool outline_available) {
  int base = SIZE_CLASSES * row;
  if (slot_library[at(base + size_class)] != 0) return static_cast<uint8_t>(base + size_class + 1);
  for (int k = size_class + 1; k < SIZE_CLASSES; ++k) {
    if (slot_library[at(base + k)] != 0) return static_cast<uint8_t>(base + k + 1);
  }
  if (outline_available) return OUTLINE_SIZE;
  for (int k = size_class - 1; k >= 0; --k) {
    if (slot_library[at(base + k)] != 0) return static_cast<uint8_t>(base + k + 1);
  }
  return 0;
}

}  // namespace

std::array<uint8_t, DOT_SLOTS> build_size_map(const std::array<uint8_t, DOT_SLOTS>& slot_library,
                                              bool outline_available) {
  std::array<uint8_t, DOT_SLOTS> map{};
  for (int s = 0; s < DOT_SLOTS; ++s)
    map[at(s)] =
        size_entry_for(slot_library, s / SIZE_CLASSES, s % SIZE_CLASSES, outline_available);
  // Starts past the symbol row, which therefore never borrows a Chinese slot. With outlines
  // available no entry is 0 and this loop changes nothing.
  for (int s = SIZE_CLASSES; s < DOT_SLOTS; ++s) {
    if (map[at(s)] != 0) continue;
    for (int row = 1; row <= CHINESE_ROWS; ++row) {
      uint8_t borrowed = map[at(SIZE_CLASSES * row + s % SIZE_CLASSES)];
      if (borrowed != 0) {
        map[at(s)] = borrowed;
        break;
      }
    }
  }
  return map;
}

// The limits are exclusive: 20 + 20 gives class 1, not 0. From 104 up the result is the outline
// class, or the largest dot class when there are no outlines.
int size_class_of(int width_plus_height, bool outline_available) {
  for (int k = 0; k < SIZE_CLASSES; ++k) {
    if (width_plus_height < SIZE_CLASS_LIMITS[k]) return k;
  }
  return outline_available ? OUTLINE_SIZE_CLASS : SIZE_CLASSES - 1;
}

// With outlines available a typeface of 4 or more is returned unchanged; having no dot row, it
// makes the caller choose outline.
int typeface_row_of(uint16_t char_code, uint16_t typeface, bool outline_available) {
  if (lead_of(char_code) < FIRST_CHINESE_LEAD) return SYMBOL_ROW;
  if (typeface >= SYMBOL_OUTLINE_TYPEFACE) return 0;
  if (typeface >= CHINESE_ROWS && !outline_available) return 0;
  return typeface;
}

bool is_special_symbol(uint16_t char_code) {
  return lead_of(char_code) == SPECIAL_SYMBOL_LEAD &&
         trail_of(char_code) <= LAST_SPECIAL_SYMBOL_TRAIL;
}

bool is_table_line_char(uint16_t char_code) {
  int lo = trail_of(char_code);
  return lead_of(char_code) == TABLE_LINE_LEAD && lo >= FIRST_TABLE_LINE_TRAIL &&
         lo <= LAST_TABLE_LINE_TRAIL;
}

int outline_typeface_for(const ServiceState& state, uint16_t char_code, uint16_t typeface) {
  int hi = lead_of(char_code);
  if (hi >= FIRST_SYMBOL_LEAD && hi <= LAST_SYMBOL_LEAD) return SYMBOL_OUTLINE_TYPEFACE;
  // Typefaces past the table read as typeface 0, as they do for the dot rows.
  int t = hi < FIRST_CHINESE_LEAD || typeface >= SYMBOL_OUTLINE_TYPEFACE ? 0 : typeface;
  for (auto [from, to] : OUTLINE_EXCHANGES) {
    if (t == from) {
      t = to;
      // Without this stop, 4 would become 7 and the next pair would turn it back into 4.
      break;
    }
  }
  int mapped = state.outline_map[at(t)];
  return mapped < OUTLINE_TYPEFACES ? mapped : t;
}

GlyphRoute choose_dot_or_outline(const ServiceState& state, uint16_t char_code, uint16_t typeface,
                                 uint16_t width, uint16_t height) {
  bool outline = outline_fonts_available(state);
  GlyphRoute route;
  route.typeface_row = typeface_row_of(char_code, typeface, outline);
  route.size_class = size_class_of(width + height, outline);
  if (!is_special_symbol(char_code) && route.typeface_row < CHINESE_ROWS &&
      route.size_class < OUTLINE_SIZE_CLASS) {
    uint8_t m = state.size_map[at(SIZE_CLASSES * (route.typeface_row + 1) + route.size_class)];
    if (m != OUTLINE_SIZE) {
      route.kind = RouteKind::dot_matrix;
      // The route stays dot_matrix here, so a missing slot does not fall through to outline.
      if (m == 0) return route;  // no slot at all: nothing to draw
      route.slot = m - 1;
      route.library = state.slot_library[at(route.slot)] - 1;
      // Taken from the slot found, not the class asked for, because the map may have substituted
      // another size: class 2 gives 32 dots.
      route.glyph_size = 16 + 8 * (route.slot % SIZE_CLASSES);
      return route;
    }
  }
  route.kind = RouteKind::outline;
  route.outline_typeface = outline_typeface_for(state, char_code, typeface);
  return route;
}

void limit_glyph_size(fontproto::FontRequestBlock& block) {
  uint32_t width = block.get(fontproto::field::WIDTH);
  uint32_t height = block.get(fontproto::field::HEIGHT);
  uint32_t max_width = 8u * block.get(fontproto::field::OUT_ROW_BYTES);
  uint32_t rows = block.get(fontproto::field::OUT_ROWS);
  // A bitmap of fewer than three rows leaves no room at all. A band request
  // (negative shift_y) draws a glyph taller than the bitmap one band at a
  // time, so only the 560 limit holds its height.
  uint32_t max_height = rows > 3 ? rows - 3 : 0;
  if (block.get_signed(fontproto::field::SHIFT_Y) < 0) max_height = MAX_GLYPH_SIDE;
  width = std::min(width, max_width);
  height = std::min(height, max_height);
  if (width * height > MAX_GLYPH_PIXELS) {
    width = std::min<uint32_t>(width, MAX_GLYPH_SIDE);
    height = std::min<uint32_t>(height, MAX_GLYPH_SIDE);
  }
  block.set(fontproto::field::WIDTH, static_cast<uint16_t>(width));
  block.set(fontproto::field::HEIGHT, static_cast<uint16_t>(height));
}

}  // namespace font
