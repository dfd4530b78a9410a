// The glyph effects a client applies to a bitmap the service returned: bold
// passes, the hollow outline with its shadow and texture, and the fill
// patterns. They work on a plain copy of the client's glyph buffer (one bit a
// pixel, the most significant bit leftmost, `row_bytes` a row), so they can
// be tested and measured without a machine.
#pragma once

#include <cstdint>
#include <span>

namespace fontclient {

// A glyph buffer: rows of row_bytes bytes, as many rows as fit in bytes.
struct GlyphBuffer {
  std::span<uint8_t> bytes;
  int row_bytes = 0;
  int rows() const { return row_bytes > 0 ? static_cast<int>(bytes.size()) / row_bytes : 0; }
  uint8_t* row(int r) { return bytes.data() + static_cast<std::size_t>(r) * row_bytes; }
};

// The largest shadow: thicker settings count as this.
inline constexpr int MAX_SHADOW_THICKNESS = 7;

// Bold pass `pass` (1, or 2 and more) on the width x height bitmap.
void bold_pass(GlyphBuffer buffer, int width, int height, int pass);
// The glyph hollow with a shadow `thickness` pixels down and right, texture
// 0 to 8 left inside; the canvas grows to (width + t) x (height + t).
void hollow_with_shadow(GlyphBuffer buffer, int width, int height, int thickness, int texture);
// Fill pattern 1 to 8 over the width x height bitmap.
void fill_pattern(GlyphBuffer buffer, int width, int height, int pattern);

}  // namespace fontclient
