// What the outline readers share: little-endian fields, a glyph's place in
// its file, reading its bytes into the work area, QIVOFONT.DAT's scrambling
// and components, and the two ways glyph data become a vector point list or
// a curve command stream.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "font/outline/outline_reader.h"

namespace font {

// Glyph data never start inside a file's index, and no glyph is longer.
constexpr uint32_t MIN_DATA_OFFSET = 2538;
constexpr uint32_t MAX_GLYPH_BYTES = 998;

inline uint32_t le16(const uint8_t* p) {
  return p[0] | uint32_t{p[1]} << 8;
}
inline uint32_t le24(const uint8_t* p) {
  return le16(p) | uint32_t{p[2]} << 16;
}
inline uint32_t le32(const uint8_t* p) {
  return le24(p) | uint32_t{p[3]} << 24;
}

struct GlyphData {
  uint32_t offset = 0;
  uint32_t length = 0;
};

// Reads a glyph's bytes (at most `limit`) into the work area's data buffer;
// nothing when none could be read.
std::optional<std::span<uint8_t>> read_glyph_data(FontFile& file, OutlineWork& work,
                                                  const GlyphData& where, std::size_t limit);

void unscramble(std::span<uint8_t> bytes);

// Decodes a WPS nibble glyph into the command stream at `out`; the bytes
// written (0 when nothing could be read).
std::size_t decode_wps_glyph(FontFile& file, OutlineWork& work, const GlyphData& where,
                             std::span<uint8_t> out, bool scrambled);

// The components of QIVOFONT.DAT's glyphs (none when it is not open).
ComponentSource font_data_components(FontFile* font_data, OutlineWork& work);

// Puts a vector glyph (strokes, or a stored point list) into the work
// area's vector list: the words written, or OUTLINE_BAD_DATA.
int load_vector_points(OutlineWork& work, std::span<const uint8_t> data, bool point_list);

}  // namespace font
