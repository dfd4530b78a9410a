// Filling a contour list into a 1-bit bitmap: the five fill methods, the
// span and line primitives they are made of, and the band of glyph rows a
// fill covers. Everything here works on plain byte planes, so the service
// fills a copy of the client's band and writes it back in one go.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace font {

// A 1-bit plane: `rows` rows of `stride` bytes, the most significant bit of
// a byte leftmost. Every primitive clips to it.
struct BitPlane {
  uint8_t* bytes = nullptr;
  int stride = 0;
  int rows = 0;

  int width_pixels() const { return stride * 8; }
  uint8_t* row(int r) { return bytes + static_cast<std::ptrdiff_t>(r) * stride; }
  bool pixel(int x, int y) const;
  void clear();
};

// The spans and lines the fill methods are made of (rows and columns are
// plane coordinates; whatever falls outside the plane is left out).
void set_span(BitPlane& plane, int row, int x1, int x2);
void clear_span(BitPlane& plane, int row, int x1, int x2);
void xor_span(BitPlane& plane, int row, int x1, int x2);
// The pixels an edge from (x0, y0) to (x1, y1) covers row by row, toggled;
// the edge is taken from its left end to its right end.
void xor_edge_span(BitPlane& plane, int x0, int y0, int x1, int y1);
// A Bresenham line with both ends, rows offset by -row_offset.
void draw_line(BitPlane& plane, int x0, int y0, int x1, int y1, int row_offset = 0);
// Going down every byte column, the parity of the bits seen so far is ORed in.
void column_parity_fill(BitPlane& output);
// Fill flowing down (downward = true) or up the columns of the output from
// its set pixels until a pixel of `walls`.
void directed_flow(BitPlane& output, const BitPlane& walls, bool downward);

enum FillMethod {
  FILL_SINGLE_SCAN = 0,
  FILL_SINGLE_SCAN_OUTLINE = 1,
  FILL_DOUBLE_SCAN = 2,
  FILL_CLOSED_FLOW = 3,
  FILL_CLOSED_FLOW_OUTLINE = 4,
};

// Room of the pending-crossing stack of the closed-flow methods.
constexpr int CLOSED_FLOW_STACK_ENTRIES = 1135;

// What one fill does: the method, the glyph rows it covers (glyph row
// band_first lands on row 0 of the output plane), and whether method 2
// scans in the reverse directions (overlap letter Y).
struct FillPlan {
  int method = FILL_CLOSED_FLOW;
  bool reverse_scans = false;
  int band_first = 0;
};

// fill_contours results.
constexpr int FILL_DONE = 0;
// The pending crossings of one contour outgrew their stack (a contour that
// winds down for more rows than the stack holds): nothing is usable.
constexpr int FILL_TOO_COMPLEX = -5;

// The pending-crossing stack, kept by the caller so that a fill allocates
// nothing.
struct CrossingStack {
  struct Entry {
    int x;
    bool down;
  };
  std::array<Entry, CLOSED_FLOW_STACK_ENTRIES> entries{};
  int size = 0;
};

// Fills the contour list (counts, then x y word pairs; -4 = rectangle, 0 =
// end) into `output` with the plan's method. `work` has the output's stride
// and rows and is cleared here.
int fill_contours(std::span<const uint16_t> contours, const FillPlan& plan, BitPlane& output,
                  BitPlane& work, CrossingStack& stack);

// Turns the first `row_bytes` bytes of every row upside down (the mirror
// step after filling).
void flip_rows(BitPlane& plane, int row_bytes);

}  // namespace font
