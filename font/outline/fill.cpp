/*
 * Turns a contour list into pixels of a 1-bit plane in one of two ways. The scan methods toggle
 * edge spans into the output and spread them by column parity; double scan then flows along the
 * columns twice, against walls drawn in the work plane. The closed-flow methods walk each contour
 * edge by edge, pair row crossings through the caller's stack, and use the work plane as a second
 * state bit per pixel. The output is not cleared here, so bits already in it take part in the
 * result, and both planes need the same shape.
 */
#include "font/outline/fill.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "font/outline/round_div.h"

namespace font {
namespace {

// Stored as the word 0xFFFC, which reads as -4 once cast to a signed count; the four corners still
// follow in full.
constexpr int16_t RECTANGLE_COUNT = -4;
constexpr int RECTANGLE_POINTS = 4;

struct Point {
  int x;
  int y;
};

// Calls visit(points, count, is_rectangle) for every contour of the list;
// stops at the end mark, at a count that makes no sense or at the list's end.
template <class Visit>
void for_each_contour(std::span<const uint16_t> words, Visit visit) {
  std::size_t i = 0;
  while (i < words.size()) {
    int16_t count = static_cast<int16_t>(words[i]);
    if (count == 0) return;
    bool rectangle = count == RECTANGLE_COUNT;
    int points = rectangle ? RECTANGLE_POINTS : count;
    if (points < 0) return;
    // One count word plus two per point: a count of 3 takes 7 words. A contour cut short by the
    // list's end is dropped whole.
    std::size_t need = 1 + 2 * static_cast<std::size_t>(points);
    if (i + need > words.size()) return;
    visit(words.subspan(i + 1, 2 * static_cast<std::size_t>(points)), points, rectangle);
    i += need;
  }
}

// Coordinates are signed 16-bit words, so 0xFFFF is -1. The caller keeps k within the pairs.
Point point_at(std::span<const uint16_t> pairs, int k) {
  return Point{static_cast<int16_t>(pairs[2 * static_cast<std::size_t>(k)]),
               static_cast<int16_t>(pairs[2 * static_cast<std::size_t>(k) + 1])};
}

// Calls edge(from, to, is_rectangle) for every edge of every contour, the
// last point joined back to the first.
template <class Edge>
void for_each_edge(std::span<const uint16_t> words, Edge edge) {
  for_each_contour(words, [&](std::span<const uint16_t> pairs, int points, bool rectangle) {
    for (int k = 0; k < points; ++k)
      edge(point_at(pairs, k), point_at(pairs, (k + 1) % points), rectangle);
  });
}

enum class SpanOp { set, clear, toggle };

// Both ends are inclusive. Only the first and last bytes are masked: x1 = 3, x2 = 10 gives 0x1F in
// byte 0 and 0xE0 in byte 1; when both ends share a byte the two masks combine.
void apply_span(BitPlane& plane, int row, int x1, int x2, SpanOp op) {
  if (row < 0 || row >= plane.rows) return;
  x1 = std::max(x1, 0);
  x2 = std::min(x2, plane.width_pixels() - 1);
  if (x2 < x1) return;
  uint8_t* r = plane.row(row);
  int first = x1 >> 3;
  int last = x2 >> 3;
  for (int b = first; b <= last; ++b) {
    uint8_t mask = 0xFF;
    if (b == first) mask &= static_cast<uint8_t>(0xFF >> (x1 & 7));
    if (b == last) mask &= static_cast<uint8_t>(0xFF << (7 - (x2 & 7)));
    switch (op) {
      case SpanOp::set:
        r[b] |= mask;
        break;
      case SpanOp::clear:
        r[b] &= static_cast<uint8_t>(~mask);
        break;
      case SpanOp::toggle:
        r[b] ^= mask;
        break;
    }
  }
}

void set_pixel(BitPlane& plane, int x, int y) {
  if (x < 0 || y < 0 || y >= plane.rows || x >= plane.width_pixels()) return;
  plane.row(y)[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
}

// Closed flow: one span between a crossing and its pending partner, applied
// to the output bits o and the state bits w of the work plane.
void closed_flow_span(BitPlane& output, BitPlane& work, int row, int a, int b, bool inclusive) {
  if (a > b) std::swap(a, b);
  if (!inclusive) {
    // An exclusive span loses both end pixels: 4 to 6 leaves just 5, while 4 to 5 leaves nothing.
    if (b - a + 1 < 3) return;
    ++a;
    --b;
  }
  if (row < 0 || row >= output.rows) return;
  a = std::max(a, 0);
  b = std::min(b, output.width_pixels() - 1);
  if (b < a) return;
  uint8_t* o = output.row(row);
  uint8_t* w = work.row(row);
  for (int byte = a >> 3; byte <= b >> 3; ++byte) {
    uint8_t mask = 0xFF;
    if (byte == a >> 3) mask &= static_cast<uint8_t>(0xFF >> (a & 7));
    if (byte == b >> 3) mask &= static_cast<uint8_t>(0xFF << (7 - (b & 7)));
    uint8_t ob = o[byte];
    uint8_t wb = w[byte];
    uint8_t new_w, new_o;
    // An inclusive span flips w and sets o wherever w was 0. An exclusive one clears o where w was
    // 1: a pixel at o = 1, w = 1 goes to 0, 0, and a later inclusive span brings it back to 1, 1.
    if (inclusive) {
      new_w = static_cast<uint8_t>(~wb);
      new_o = static_cast<uint8_t>(ob | new_w);
    } else {
      new_w = static_cast<uint8_t>(~(ob & wb));
      new_o = static_cast<uint8_t>(ob & ~wb);
    }
    w[byte] = static_cast<uint8_t>((wb & ~mask) | (new_w & mask));
    o[byte] = static_cast<uint8_t>((ob & ~mask) | (new_o & mask));
  }
}

// The closed-flow pass over one contour: crossings of rows that go down are
// paired with those that come back up, each pair filling the row between.
class ClosedFlow {
 public:
  ClosedFlow(BitPlane& output, BitPlane& work, CrossingStack& stack, int band_first)
      : output_(output),
        work_(work),
        stack_(stack),
        band_first_(band_first),
        band_last_(band_first + output.rows - 1) {}

  // False means the stack ran full part way, with spans perhaps already drawn. Crossings still
  // pending when a contour ends are dropped by the next reset, so contours never pair with each
  // other, though they share both planes.
  bool contour(std::span<const uint16_t> pairs, int points) {
    stack_.size = 0;
    state_ = 0;
    direction_ = 0;
    for (int k = 0; k < points; ++k)
      if (!edge(point_at(pairs, k), point_at(pairs, (k + 1) % points))) return false;
    return true;
  }

 private:
  bool reaches_band(Point p, Point q) const {
    return std::max(p.y, q.y) >= band_first_ && std::min(p.y, q.y) <= band_last_;
  }

  bool edge(Point p, Point q) {
    // Edges outside the band leave state_ and direction_ untouched, and so do horizontal ones; a
    // turn is judged against the last sloping edge that reached the band.
    if (!reaches_band(p, q)) return true;
    // A horizontal edge crosses no row, so its pixels are set directly. Clearing w protects them
    // from an exclusive span that comes next, which keeps pixels whose w is 0.
    if (p.y == q.y) {
      int row = p.y - band_first_;
      set_span(output_, row, std::min(p.x, q.x), std::max(p.x, q.x));
      clear_span(work_, row, std::min(p.x, q.x), std::max(p.x, q.x));
      return true;
    }
    bool ok = p.y < q.y ? going_down(p, q) : going_up(p, q);
    // Updated after the walk, since going_down and going_up compare with the previous edge's
    // direction.
    direction_ = q.y - p.y;
    return ok;
  }

  // Needs p.y != q.y, which edge() ensures. From (0, 0) to (8, 4), row 1 gives x = 2.
  int crossing_x(Point p, Point q, int row) const {
    return p.x + round_div(row - p.y, q.x - p.x, q.y - p.y);
  }

  // Leaves out the edge's top row and takes its bottom one, as going_up does in reverse: a side
  // from y 2 to 5 crosses 3, 4, 5 and the way back 5, 4, 3. Edges that continue in one direction
  // thus never cross their shared row twice.
  bool going_down(Point p, Point q) {
    // Turning from up to down starts the unwinding, so down crossings may now close pending up
    // ones.
    if (direction_ < 0) state_ = -1;
    int first = std::max(p.y + 1, band_first_);
    int last = std::min(q.y, band_last_);
    for (int row = first; row <= last; ++row)
      if (!cross(row, crossing_x(p, q, row), true)) return false;
    return true;
  }

  bool going_up(Point p, Point q) {
    if (direction_ > 0) state_ = 1;
    int first = std::min(p.y, band_last_);
    int last = std::max(q.y + 1, band_first_);
    for (int row = first; row >= last; --row)
      if (!cross(row, crossing_x(p, q, row), false)) return false;
    return true;
  }

  // One crossing of a row: it closes the pending crossing of the other
  // direction on top of the stack while the contour winds back, or waits.
  bool cross(int row, int x, bool down) {
    bool unwinding = down ? state_ < 0 : state_ > 0;
    if (unwinding) {
      // Nothing is left to pair with, so the contour is entering new rows and its crossings wait
      // until the next turn.
      if (stack_.size == 0) {
        state_ = 0;
      } else if (stack_.entries[static_cast<std::size_t>(stack_.size - 1)].down != down) {
        // Entries carry no row; the partner is taken to lie in this one because the way back meets
        // the rows in the opposite order.
        int partner = stack_.entries[static_cast<std::size_t>(--stack_.size)].x;
        int down_x = down ? x : partner;
        int up_x = down ? partner : x;
        // Down at or left of up fills, ends included: down at 2 and up at 6 fills 2 to 6. Down to
        // the right of up is a hole, which keeps its border pixels.
        closed_flow_span(output_, work_, row - band_first_, partner, x, down_x <= up_x);
        return true;
      }
    }
    if (stack_.size == CLOSED_FLOW_STACK_ENTRIES) return false;
    stack_.entries[static_cast<std::size_t>(stack_.size++)] = CrossingStack::Entry{x, down};
    return true;
  }

  BitPlane& output_;
  BitPlane& work_;
  CrossingStack& stack_;
  int band_first_;
  int band_last_;
  int state_ = 0;
  int direction_ = 0;
};

// Compares x alone, so vertical edges pass whichever way they run.
bool goes_right_or_down_only(Point p, Point q) {
  return q.x >= p.x;
}

// A vertical edge covers no column in these half-open spans, so it can be skipped.
void draw_edge_spans(std::span<const uint16_t> contours, BitPlane& output) {
  for_each_edge(contours, [&](Point p, Point q, bool) {
    if (p.x != q.x) xor_edge_span(output, p.x, p.y, q.x, q.y);
  });
}

void single_and_double_scan(std::span<const uint16_t> contours, const FillPlan& plan,
                            BitPlane& output, BitPlane& work) {
  bool with_walls = plan.method == FILL_DOUBLE_SCAN;
  draw_edge_spans(contours, output);
  if (with_walls) {
    work.clear();
    for_each_edge(contours, [&](Point p, Point q, bool rectangle) {
      if (rectangle || goes_right_or_down_only(p, q)) draw_line(work, p.x, p.y, q.x, q.y);
    });
  }
  column_parity_fill(output);
  if (plan.method == FILL_SINGLE_SCAN) return;
  if (plan.method == FILL_SINGLE_SCAN_OUTLINE) {
    for_each_edge(contours, [&](Point p, Point q, bool) { draw_line(output, p.x, p.y, q.x, q.y); });
    return;
  }
  directed_flow(output, work, !plan.reverse_scans);
  // The first flow is done with its walls, so the plane is reused for the left-going edges.
  // Rectangles are walls in both passes; a vertical edge gives just its end point here, where it
  // was a full line before.
  work.clear();
  for_each_edge(contours, [&](Point p, Point q, bool rectangle) {
    if (rectangle || q.x < p.x)
      draw_line(work, p.x, p.y, q.x, q.y);
    else if (q.x == p.x)
      set_pixel(work, q.x, q.y);
  });
  directed_flow(output, work, plan.reverse_scans);
}

int closed_flow(std::span<const uint16_t> contours, const FillPlan& plan, BitPlane& output,
                BitPlane& work, CrossingStack& stack) {
  work.clear();
  ClosedFlow flow(output, work, stack, plan.band_first);
  bool ok = true;
  for_each_contour(contours, [&](std::span<const uint16_t> pairs, int points, bool) {
    if (ok) ok = flow.contour(pairs, points);
  });
  // Leaves before the outline is drawn; the output may then hold a partial fill.
  if (!ok) return FILL_TOO_COMPLEX;
  if (plan.method == FILL_CLOSED_FLOW_OUTLINE)
    for_each_edge(contours, [&](Point p, Point q, bool) {
      // The list is in glyph rows, hence the offset onto the band's plane rows.
      draw_line(output, p.x, p.y, q.x, q.y, plan.band_first);
    });
  return FILL_DONE;
}

}  // namespace

bool BitPlane::pixel(int x, int y) const {
  if (x < 0 || y < 0 || y >= rows || x >= width_pixels()) return false;
  return (bytes[static_cast<std::ptrdiff_t>(y) * stride + (x >> 3)] & (0x80 >> (x & 7))) != 0;
}

void BitPlane::clear() {
  if (bytes && rows > 0 && stride > 0)
    std::memset(bytes, 0, static_cast<std::size_t>(rows) * static_cast<std::size_t>(stride));
}

void set_span(BitPlane& plane, int row, int x1, int x2) {
  apply_span(plane, row, x1, x2, SpanOp::set);
}

void clear_span(BitPlane& plane, int row, int x1, int x2) {
  apply_span(plane, row, x1, x2, SpanOp::clear);
}

void xor_span(BitPlane& plane, int row, int x1, int x2) {
  apply_span(plane, row, x1, x2, SpanOp::toggle);
}

// Spans stop before the right end's column, which is left to the adjoining edge; otherwise a
// shared column would toggle twice and upset the parity. From (0, 0) to (4, 2), row 0 toggles 0 to
// 1 and row 1 toggles 2 to 3.
void xor_edge_span(BitPlane& plane, int x0, int y0, int x1, int y1) {
  if (x1 < x0) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  if (y0 == y1) {
    xor_span(plane, y0, x0, x1 - 1);
    return;
  }
  int step = y1 > y0 ? 1 : -1;
  int rows = std::abs(y1 - y0);
  // Only rows inside the plane matter; the x of a row follows from its
  // distance to the left end, so the walk may start at the first of them.
  int first = 0, last = rows - 1;
  if (step > 0) {
    first = std::max(first, -y0);
    last = std::min(last, plane.rows - 1 - y0);
  } else {
    first = std::max(first, y0 - (plane.rows - 1));
    last = std::min(last, y0);
  }
  for (int k = first; k <= last; ++k) {
    int xa = x0 + round_div(x1 - x0, k, rows);
    int xb = x0 + round_div(x1 - x0, k + 1, rows);
    xor_span(plane, y0 + step * k, xa, xb - 1);
  }
}

// The error e decides when the minor axis steps, and a tie steps at once: (0, 0) to (4, 2) visits
// (0, 0), (1, 1), (2, 1), (3, 2), (4, 2). The same line drawn from its other end can therefore
// take other pixels.
void draw_line(BitPlane& plane, int x0, int y0, int x1, int y1, int row_offset) {
  int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  int sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
  bool x_major = dx >= dy;
  int major = x_major ? dx : dy;
  int minor = x_major ? dy : dx;
  int e = 2 * minor - major;
  int x = x0, y = y0;
  for (int i = 0; i <= major; ++i) {
    set_pixel(plane, x, y - row_offset);
    if (x_major)
      x += sx;
    else
      y += sy;
    if (e >= 0) {
      if (x_major)
        y += sy;
      else
        x += sx;
      e -= 2 * major;
    }
    e += 2 * minor;
  }
}

namespace {

// A scratch row of at least `stride` bytes, kept per thread and grown on
// first need. Fixed arrays here would be thread-local storage that every
// process zeroes at start, whether it draws a glyph or not.
uint8_t* scratch_row(std::vector<uint8_t>& row, int stride) {
  // Only grows, so the row may hold an earlier call's bytes; callers fill it before use.
  if (row.size() < static_cast<std::size_t>(stride)) row.resize(static_cast<std::size_t>(stride));
  return row.data();
}

}  // namespace

// Bits at rows 2 and 5 of a column set rows 2 to 5: parity is back to 0 at row 5, but that row's
// own bit stays. After an odd number of bits the fill runs on to the last row.
void column_parity_fill(BitPlane& output) {
  constexpr int MAX_STRIDE = 0x10000;
  static thread_local std::vector<uint8_t> parity_row;
  int stride = std::min(output.stride, MAX_STRIDE);
  uint8_t* parity = scratch_row(parity_row, stride);
  std::fill_n(parity, stride, uint8_t{0});
  for (int r = 0; r < output.rows; ++r) {
    uint8_t* row = output.row(r);
    for (int b = 0; b < stride; ++b) {
      parity[static_cast<std::size_t>(b)] ^= row[b];
      row[b] |= parity[static_cast<std::size_t>(b)];
    }
  }
}

// Wall pixels are set in the output too. Flowing down, a pixel at row 1 with a wall at row 4 fills
// rows 2 to 4 and stops. The open mask remembers the previous row's walls, so a set pixel at row 5
// starts no flow either, while one at row 6 does.
void directed_flow(BitPlane& output, const BitPlane& walls, bool downward) {
  constexpr int MAX_STRIDE = 0x10000;
  static thread_local std::vector<uint8_t> carried_row;
  static thread_local std::vector<uint8_t> open_row;
  int stride = std::min(output.stride, MAX_STRIDE);
  uint8_t* carried = scratch_row(carried_row, stride);
  uint8_t* open = scratch_row(open_row, stride);
  std::fill_n(carried, stride, uint8_t{0});
  std::fill_n(open, stride, uint8_t{0xFF});
  for (int i = 0; i < output.rows; ++i) {
    int r = downward ? i : output.rows - 1 - i;
    uint8_t* out = output.row(r);
    const uint8_t* wall = walls.bytes + static_cast<std::ptrdiff_t>(r) * walls.stride;
    for (int b = 0; b < stride; ++b) {
      std::size_t k = static_cast<std::size_t>(b);
      uint8_t old = out[b];
      out[b] = static_cast<uint8_t>(old | carried[k] | wall[b]);
      carried[k] = static_cast<uint8_t>((carried[k] | old) & ~wall[b] & open[k]);
      open[k] = static_cast<uint8_t>(~wall[b]);
    }
  }
}

// Closed flow alone applies band_first and can fail; the scan methods take y directly as a plane
// row.
int fill_contours(std::span<const uint16_t> contours, const FillPlan& plan, BitPlane& output,
                  BitPlane& work, CrossingStack& stack) {
  if (plan.method >= FILL_CLOSED_FLOW) return closed_flow(contours, plan, output, work, stack);
  single_and_double_scan(contours, plan, output, work);
  return FILL_DONE;
}

void flip_rows(BitPlane& plane, int row_bytes) {
  // Capped at the stride so that a swap stays within its two rows. With an odd row count the
  // middle row stays in place.
  int n = std::min(row_bytes, plane.stride);
  if (n <= 0) return;
  for (int top = 0, bottom = plane.rows - 1; top < bottom; ++top, --bottom)
    std::swap_ranges(plane.row(top), plane.row(top) + n, plane.row(bottom));
}

}  // namespace font
