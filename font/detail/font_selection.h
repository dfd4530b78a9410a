// The choices the dispatcher makes from the tables the init request built:
// the size map, the size class and typeface row of a request, and whether a
// glyph comes from a dot-matrix slot or an outline typeface.
#pragma once

#include <array>
#include <cstdint>

#include "font/detail/service_state.h"
#include "fontproto/font_request.h"

namespace font {

// size_map from slot_library: each (row, size class) gets the slot itself
// when it has a library, else the next larger one of its row, else the
// outline fonts when there are any, else the next smaller one; rows 1 to 4
// still empty then borrow the size class of the first Chinese row that has it.
std::array<uint8_t, DOT_SLOTS> build_size_map(const std::array<uint8_t, DOT_SLOTS>& slot_library,
                                              bool outline_available);

// Size class 0-4 of a request from width + height; 5 (outline only) above.
int size_class_of(int width_plus_height, bool outline_available);
// -1 for the symbol rows, else the typeface that selects the dot-matrix row.
int typeface_row_of(uint16_t char_code, uint16_t typeface, bool outline_available);

// Row 0xAD up to trail byte 0xF8: symbols that only the outline route has.
bool is_special_symbol(uint16_t char_code);
// Row 0xA9, trail bytes 0xA4 to 0xEF.
bool is_table_line_char(uint16_t char_code);

// The outline typeface whose library draws the character.
int outline_typeface_for(const ServiceState& state, uint16_t char_code, uint16_t typeface);

// Dot-matrix slot or outline typeface for a double-byte character that no
// Chinese system serves.
GlyphRoute choose_dot_or_outline(const ServiceState& state, uint16_t char_code, uint16_t typeface,
                                 uint16_t width, uint16_t height);

// The size limit of a glyph request: no wider than the bitmap, three rows
// less than its height, and no more than 560 x 560 pixels in all.
constexpr uint32_t MAX_GLYPH_PIXELS = 313600;
constexpr uint16_t MAX_GLYPH_SIDE = 560;
void limit_glyph_size(fontproto::FontRequestBlock& block);

}  // namespace font
