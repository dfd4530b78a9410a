// The outline route's work areas and `fill_outline`: choosing the method
// and the band from the request, the raw contour output, filling a copy of
// the client's band and writing it back.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "font/detail/service_state.h"
#include "font/outline/contours.h"
#include "font/outline/fill.h"
#include "fontproto/font_request.h"

namespace font {

// The glyph buffer: decoded glyph data (a curve command stream, or the
// words of a vector point list) with the room components are appended to.
constexpr std::size_t OUTLINE_WORK_BYTES = 39760;
// The most bytes of one glyph's data any outline format allows.
constexpr std::size_t OUTLINE_DATA_BYTES = 4096;
// The fill works on a copy of the band; a band larger than a segment
// cannot be a client's bitmap.
constexpr std::size_t FILL_BAND_BYTES = 0x10000;

struct OutlineWork {
  std::array<uint16_t, POINTS_AREA_WORDS> points{};
  std::array<uint8_t, OUTLINE_WORK_BYTES> stream{};
  std::array<uint16_t, OUTLINE_WORK_BYTES / 2> vector_list{};
  std::array<uint8_t, OUTLINE_DATA_BYTES> data{};
  std::vector<uint8_t> band = std::vector<uint8_t>(FILL_BAND_BYTES);
  std::vector<uint8_t> walls = std::vector<uint8_t>(FILL_BAND_BYTES);
  CrossingStack stack;
};

OutlineWork& outline_work(ServiceState& state);

// What fill_outline is told about the glyph in the work areas.
struct OutlineGlyph {
  bool vector = false;  // vector point list in vector_list, else contours in points
  int unit = 128;       // vector unit, or the curve unit size
  char overlap = 'N';
  int y_base = 0;
  std::size_t stream_bytes = 0;  // curve glyphs: the command stream's length
};

// fill_outline results: 0 drawn (or nothing to draw), below 0 failed.
int fill_outline(ServiceState& state, fontproto::FontRequestBlock& block,
                 const OutlineGlyph& glyph);

// The fill plan and the method for a request (exposed for the tests).
struct FillChoice {
  int method = FILL_CLOSED_FLOW;
  bool reverse_scans = false;
};
FillChoice choose_fill_method(const FontSettings& settings, bool vector, char overlap);

}  // namespace font
