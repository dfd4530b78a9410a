// Placing a glyph read into the work area into the client's bitmap: brought
// upright, rotated and mirrored in place, then scaled to the requested size
// and, when a small glyph is enlarged, smoothed along its slanted edges.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "font/detail/dot_library.h"
#include "font/detail/service_state.h"
#include "fontproto/font_request.h"

namespace font {

// (a x b) / c rounded half away from zero, with a 32-bit product; 0 when c is.
int round_div(int a, int b, int c);

// A glyph bitmap in the work area: `stride` bytes a row, width x height
// pixels as the buffer holds them now.
struct SourceBitmap {
  std::span<uint8_t> bits;
  int stride = 0;
  int width = 0;
  int height = 0;
};

// Transposes the N x N grid of 8 x 8 blocks (N = the larger of the byte
// widths of width and height) in place; exchanges width and height.
void transpose_blocks(SourceBitmap& source);

// Brings a glyph of orientation code d upright (0 rows, 1 columns, d > 1
// columns with d - 1 rows dropped afterwards), turned by `rotation` and
// mirrored by `mirror` as the request block means them.
void prepare_source(SourceBitmap& source, int orientation, int rotation, int mirror);

// A destination: rows of `stride` bytes; pixels at or right of
// `clip_width` are not written (they would lie outside the client's rows).
struct DestBitmap {
  std::span<uint8_t> bits;
  int stride = 0;
  int clip_width = 0;
  int rows = 0;
};

// Up to 49 runs of set pixels of one source row, 1-based start and end,
// ended by a 0 start.
constexpr int MAX_RUNS = 49;
struct RunList {
  std::array<int16_t, MAX_RUNS + 1> start{};
  std::array<int16_t, MAX_RUNS + 1> end{};
};
RunList runs_of_row(const SourceBitmap& source, int row);

// Draws the upright source scaled to W x H into the destination (OR),
// smoothing when `smooth` is set and both directions grow by 5/4 at least.
void draw_scaled(const SourceBitmap& source, DestBitmap& dest, int W, int H, bool smooth);
bool smoothing_applies(bool smooth, int w, int h, int W, int H);

// The placement step of a glyph request: the work area holds `glyph`; the
// block gives turn, mirror, size, smoothing, the output bitmap and the draw
// key. A bitmap that would run past the end of memory is refused.
void place_glyph(ServiceState& state, fontproto::FontRequestBlock& block, const DotGlyph& glyph);

}  // namespace font
