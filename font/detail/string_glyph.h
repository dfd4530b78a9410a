// Glyphs composed from component strings (char_code 0xFFFF): each
// component drawn as an ordinary glyph, cut, moved and ORed over the others
// in a composition square of at least 256 x 256, kept between components
// in the cache memory's save area.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "font/detail/service_state.h"
#include "fontproto/font_request.h"

namespace font {

constexpr uint16_t STRING_MODE_CODE = 0xFFFF;
// Drawn instead when there is no cache memory (■).
constexpr uint16_t STRING_PLACEHOLDER_CODE = 0xA1F6;
constexpr std::size_t STRING_TEXT_SIZE = 160;

// The ordinary glyph path of the dispatcher.
using GlyphDrawer = std::function<void(fontproto::FontRequestBlock&)>;

void draw_component_string(ServiceState& state, fontproto::FontRequestBlock& block,
                           const GlyphDrawer& draw_glyph);

// The number after `letter` in the parameters at `position`, brought into
// the letter's range; the letter's default when it is not there.
int read_component_parameter(std::span<const uint8_t> text, std::size_t position, char letter);

// A bitmap of `stride` bytes a row, `rows` rows.
struct CutBitmap {
  std::span<uint8_t> bits;
  int stride = 0;
  int rows = 0;
};

enum class CutTest { row_at_least = 0, row_at_most = 1, column_at_least = 2, column_at_most = 3 };

// 1 when the boundary walk from the set pixel (row, column) reaches a pixel
// that passes the test, else 0.
int trace_stroke_boundary(const CutBitmap& bitmap, int row, int column, CutTest test, int limit);

// Removes, in rows r0..r1-1 and columns c0..c1-1, the strokes that do not
// reach across the cut line.
void cut_joined_strokes(CutBitmap& bitmap, int r0, int r1, int c0, int c1, CutTest test, int limit);

}  // namespace font
