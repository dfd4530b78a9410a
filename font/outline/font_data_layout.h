// How QIVOFONT.DAT's outline regions are laid out (their offsets and the
// scrambling mask are in font/fontdata.h). The service reads these regions
// and the builder writes them, so both take the numbers from here.
#pragma once

#include <cstdint>

#include "font/fontdata.h"

namespace font {

// The proportional `$` (a curve command stream, scrambled) and its width.
constexpr uint32_t DAT_DOLLAR_STREAM = FONT_DATA_DOLLAR_OUTLINE;
constexpr uint32_t DAT_DOLLAR_BYTES = 171;
constexpr int DAT_DOLLAR_WIDTH = 72;

// Single-byte outlines: 3-byte entries (16-bit offset from the region's
// start, width byte) for face × 94 + (c - 0x21); the next entry's offset
// ends a glyph. The data (WPS nibble streams) are scrambled.
constexpr uint32_t DAT_SINGLE_BYTE_OUTLINES = FONT_DATA_SINGLE_BYTE_INDEX;
constexpr int DAT_SINGLE_BYTE_FACES = 10;
constexpr int DAT_SINGLE_BYTE_CHARS = 94;
// Components of QIVOFONT.DAT's glyphs: entries like those above, from here
// on (the region's start added), scrambled.
constexpr uint32_t DAT_COMPONENT_BASE = 49117;
constexpr uint32_t DAT_COMPONENT_ENTRIES = DAT_SINGLE_BYTE_OUTLINES + DAT_COMPONENT_BASE;

// The 96-byte WPS curve glyph that replaces glyph 241 of the Kai curve file.
constexpr uint32_t DAT_REPLACEMENT_GLYPH = FONT_DATA_CURVE_STAND_IN;
constexpr uint32_t DAT_REPLACEMENT_BYTES = 96;
constexpr int REPLACED_TYPEFACE = 2;
constexpr int REPLACED_GLYPH = 241;

// Row 0xAD: 3-byte entries (16-bit offset from the region's start, length
// byte) for trail bytes from 0xA1; the data (WPS nibble streams) scrambled.
constexpr uint32_t DAT_ROW_AD_OUTLINES = FONT_DATA_ROW_AD_INDEX;
constexpr uint32_t DAT_ROW_AD_END = FONT_DATA_16_ROW_GLYPHS;
constexpr uint8_t ROW_AD_LAST_TRAIL = 0xF8;

// Row 0xA9 table lines: 3-byte absolute offsets at this + 3 × trail byte
// (the next entry ends a glyph), vector strokes, not scrambled.
constexpr uint32_t DAT_TABLE_LINE_INDEX = FONT_DATA_TABLE_LINE_INDEX;
constexpr uint8_t TABLE_LINE_FIRST_TRAIL = 0xA4;
constexpr uint8_t TABLE_LINE_LAST_TRAIL = 0xEF;
constexpr int TABLE_LINE_UNIT = 128;

// The unit square of QIVOFONT.DAT's curve outlines.
constexpr int DAT_OUTLINE_UNIT = 128;

}  // namespace font
