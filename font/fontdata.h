// QIVOFONT.DAT, the service's own font data file: where its regions lie.
// The service reads it; the builder in tools/fontbuild writes it, with the
// same constants.
#pragma once

#include <cstddef>
#include <cstdint>

namespace font {

// Single-byte dot-matrix glyphs, from character 0x21 to 0x7E: 24-dot ones
// (12 columns of 24 pixels, 3 bytes a column) at the start, then 16 and 12
// rows of one byte each.
constexpr int FIRST_FONT_DATA_CHAR = 0x21;
constexpr int FONT_DATA_CHARS = 94;
constexpr uint32_t FONT_DATA_24_DOT_GLYPHS = 0;
constexpr std::size_t FONT_DATA_24_DOT_BYTES = 36;
constexpr uint32_t FONT_DATA_16_ROW_GLYPHS = 62376;
constexpr uint32_t FONT_DATA_12_ROW_GLYPHS = 63880;

// Outline regions (read by the outline side).
constexpr uint32_t FONT_DATA_DOLLAR_OUTLINE = 3384;     // 171 bytes, scrambled
constexpr uint32_t FONT_DATA_SINGLE_BYTE_INDEX = 3555;  // 3-byte entries, data scrambled
constexpr uint32_t FONT_DATA_CURVE_STAND_IN = 53390;    // 96 bytes
constexpr uint32_t FONT_DATA_ROW_AD_INDEX = 53486;      // 3-byte entries, data scrambled
constexpr uint32_t FONT_DATA_TABLE_LINE_INDEX = 64518;  // + 3 x trail byte, not scrambled

// Every byte of a scrambled region is stored XORed with this mask.
constexpr uint8_t FONT_DATA_MASK = 0x5A;

}  // namespace font
