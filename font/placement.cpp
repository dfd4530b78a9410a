#include "font/detail/placement.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "pc/machine/machine.h"

namespace font {
namespace {

constexpr int ROTATE_LEFT = 90;
constexpr int ROTATE_HALF = 180;
constexpr int ROTATE_RIGHT = 270;

// One past FFFF:FFFF, the last byte a far pointer reaches.
constexpr uint32_t END_OF_MEMORY = 0xFFFF0 + 0x10000;

// A far pointer to a linear address whose offset is as small as it can be,
// so that a row from it does not wrap inside its segment.
pc::FarPtr normalised(uint32_t linear) {
  // 0x12345 becomes 1234:0005. Above 0xFFFFF the segment stays at 0xFFFF and the offset takes the
  // rest, so 0x100010 becomes FFFF:0020.
  uint16_t segment = static_cast<uint16_t>(std::min<uint32_t>(linear >> 4, 0xFFFF));
  return {segment, static_cast<uint16_t>(linear - uint32_t{segment} * 16)};
}

// to[i] |= from[i], eight bytes at a time.
void or_bytes(uint8_t* to, const uint8_t* from, std::size_t n) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t a, b;
    std::memcpy(&a, to + i, 8);
    std::memcpy(&b, from + i, 8);
    a |= b;
    std::memcpy(to + i, &a, 8);
  }
  for (; i < n; ++i) to[i] |= from[i];
}

int byte_width(int pixels) {
  return (pixels + 7) / 8;
}

bool pixel(const SourceBitmap& s, int row, int x) {
  return (s.bits[static_cast<std::size_t>(row * s.stride + x / 8)] >> (7 - x % 8)) & 1;
}

// Sets pixels x0 to x1, both included. Rows outside the bitmap, parts beyond the clip and reversed
// spans are dropped here, so callers may pass computed edges without checking them.
void set_span(DestBitmap& d, int y, int x0, int x1) {
  if (y < 0 || y >= d.rows) return;
  x0 = std::max(x0, 0);
  x1 = std::min(x1, d.clip_width - 1);
  if (x1 < x0) return;
  uint8_t* row = d.bits.data() + static_cast<std::size_t>(y) * d.stride;
  int first = x0 / 8;
  int last = x1 / 8;
  // For pixels 3 to 12 the head mask is 0x1F and the tail mask 0xF8, which sets 3 to 7 in the
  // first byte and 8 to 12 in the second.
  uint8_t head = static_cast<uint8_t>(0xFF >> (x0 % 8));
  uint8_t tail = static_cast<uint8_t>(0xFF << (7 - x1 % 8));
  // Within a single byte both masks must hold at once: pixels 2 to 4 give 0x3F & 0xF8 = 0x38.
  if (first == last) {
    row[first] |= head & tail;
    return;
  }
  row[first] |= head;
  std::fill(row + first + 1, row + last, uint8_t{0xFF});
  row[last] |= tail;
}

void set_pixel(DestBitmap& d, int y, int x) {
  set_span(d, y, x, x);
}

// Swaps the nibbles, then the pairs, then the single bits, so 0x12 becomes 0x48.
uint8_t reverse_bits(uint8_t b) {
  b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
  b = static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
  return b;
}

// Output row k of a block holds, from its most significant bit down, the
// pixels of column k of input rows 0 to 7.
std::array<uint8_t, 8> transpose_8x8(const std::array<uint8_t, 8>& in) {
  std::array<uint8_t, 8> out{};
  for (int k = 0; k < 8; ++k) {
    uint8_t v = 0;
    for (int r = 0; r < 8; ++r) v = static_cast<uint8_t>(v << 1 | ((in[r] >> (7 - k)) & 1));
    out[k] = v;
  }
  return out;
}

// bi counts blocks of eight rows and bj counts bytes across, so the bitmap must hold rows up to bi
// * 8 + 7.
std::array<uint8_t, 8> load_block(const SourceBitmap& s, int bi, int bj) {
  std::array<uint8_t, 8> b{};
  for (int r = 0; r < 8; ++r) b[r] = s.bits[static_cast<std::size_t>((bi * 8 + r) * s.stride + bj)];
  return b;
}

void store_block(SourceBitmap& s, int bi, int bj, const std::array<uint8_t, 8>& b) {
  for (int r = 0; r < 8; ++r) s.bits[static_cast<std::size_t>((bi * 8 + r) * s.stride + bj)] = b[r];
}

// Swaps rows from the outside in; with an odd height the middle row stays where it is.
void reverse_row_order(SourceBitmap& s) {
  for (int i = 0; i < s.height / 2; ++i) {
    auto a = s.bits.begin() + i * s.stride;
    auto b = s.bits.begin() + (s.height - 1 - i) * s.stride;
    std::swap_ranges(a, a + s.stride, b);
  }
}

// Goes from the last byte to the first so that the carry comes from a neighbour not yet shifted.
// The bit count must be 1 to 7.
void shift_row_right(uint8_t* row, int bytes, int bits) {
  for (int i = bytes - 1; i >= 0; --i) {
    uint8_t carry = i > 0 ? static_cast<uint8_t>(row[i - 1] << (8 - bits)) : uint8_t{0};
    row[i] = static_cast<uint8_t>(row[i] >> bits | carry);
  }
}

void mirror_rows(SourceBitmap& s) {
  int bytes = byte_width(s.width);
  int shift = 8 * bytes - s.width;
  for (int i = 0; i < s.height; ++i) {
    uint8_t* row = s.bits.data() + static_cast<std::size_t>(i) * s.stride;
    // The padding at the row's end has to move to the front first, or it would become a gap on the
    // left after the reversal. A row 12 pixels wide takes 2 bytes and shifts by 4, and pixel 0
    // then ends in column 11.
    if (shift != 0) shift_row_right(row, bytes, shift);
    std::transform(row, row + bytes, row, reverse_bits);
    std::reverse(row, row + bytes);
  }
}

// Moves the remaining rows up, clears the space left at the bottom and lowers the height, so no
// stale pixels stay below the glyph.
void drop_top_rows(SourceBitmap& s, int rows) {
  std::size_t moved = static_cast<std::size_t>(rows) * s.stride;
  std::size_t size = static_cast<std::size_t>(s.height) * s.stride;
  std::copy(s.bits.begin() + static_cast<std::ptrdiff_t>(moved),
            s.bits.begin() + static_cast<std::ptrdiff_t>(size), s.bits.begin());
  std::fill(s.bits.begin() + static_cast<std::ptrdiff_t>(size - moved),
            s.bits.begin() + static_cast<std::ptrdiff_t>(size), uint8_t{0});
  s.height -= rows;
}

// --- drawing one source row ---

void shrink_row(const SourceBitmap& s, int r, DestBitmap& d, int y, int W) {
  int w = s.width;
  int e = 0;
  int t = 0;
  int x = 0;
  for (int dx = 0; dx < W && x < w; ++dx) {
    bool on = pixel(s, r, x++);
    e += w - W;
    while (e > t) {
      t += w;
      // The pixel is read before testing the old value; the other way round, the short circuit
      // would skip the x++.
      if (x < w) on = pixel(s, r, x++) || on;
      e += w - W;
    }
    if (on) set_pixel(d, y, dx);
  }
}

// Scales whole runs by their two edges instead of single pixels, so no holes open inside a stroke.
// With w = 4 and W = 8, the run of pixels 1 and 2 becomes 2 to 5.
void enlarge_row(const SourceBitmap& s, int r, DestBitmap& d, int y, int W) {
  int w = s.width;
  int x = 0;
  while (x < w) {
    if (!pixel(s, r, x)) {
      ++x;
      continue;
    }
    int a = x;
    while (x < w && pixel(s, r, x)) ++x;
    set_span(d, y, round_div(a, W, w), round_div(x, W, w) - 1);
  }
}

// Used when the width is unchanged, where whole bytes can be OR-ed over. The byte count is held to
// the clip width so that the row does not run into the next one.
void copy_row(const SourceBitmap& s, int r, DestBitmap& d, int y, int W) {
  if (y < 0 || y >= d.rows) return;
  int bytes = std::min(byte_width(W), byte_width(d.clip_width));
  const uint8_t* from = s.bits.data() + static_cast<std::size_t>(r) * s.stride;
  uint8_t* to = d.bits.data() + static_cast<std::size_t>(y) * d.stride;
  for (int i = 0; i < bytes; ++i) to[i] |= from[i];
  // A clip inside the last byte keeps the pixels beyond it out.
  int rest = d.clip_width % 8;
  if (bytes == byte_width(d.clip_width) && rest != 0)
    to[bytes - 1] &= static_cast<uint8_t>(0xFF << (8 - rest));
}

void draw_row(const SourceBitmap& s, int r, DestBitmap& d, int y, int W) {
  if (W < s.width)
    shrink_row(s, r, d, y, W);
  else if (W > s.width)
    enlarge_row(s, r, d, y, W);
  else
    copy_row(s, r, d, y, W);
}

// ORs the row above into this one. Called for successive rows, it carries a source row down
// through its whole band.
void copy_dest_row_down(DestBitmap& d, int y) {
  if (y <= 0 || y >= d.rows) return;
  const uint8_t* above = d.bits.data() + static_cast<std::size_t>(y - 1) * d.stride;
  uint8_t* row = d.bits.data() + static_cast<std::size_t>(y) * d.stride;
  for (int i = 0; i < d.stride; ++i) row[i] |= above[i];
}

// --- edge interpolation ---

struct Run {
  int start = 0;
  int end = 0;
};

// Run columns count from 1 and a start of 0 ends the list. Runs that merely touch diagonally count
// as overlapping: for columns 5 to 7, a run ending at 4 or starting at 8 still matches. The result
// is the leftmost match, or zeros.
Run overlapping_from_left(const RunList& list, int a, int b) {
  for (int i = 0; i < MAX_RUNS && list.start[i] != 0; ++i) {
    if (list.end[i] + 1 >= a) {
      if (list.start[i] <= b + 1) return {list.start[i], list.end[i]};
      return {};
    }
  }
  return {};
}

// Same test from the other side: keeps the last run that starts no later than b + 1, then checks
// that it reaches back far enough.
Run overlapping_from_right(const RunList& list, int a, int b) {
  int found = -1;
  for (int i = 0; i < MAX_RUNS && list.start[i] != 0; ++i) {
    if (list.start[i] <= b + 1) found = i;
  }
  if (found < 0 || list.end[found] + 1 < a) return {};
  return {list.start[found], list.end[found]};
}

// The OUT flags move an edge's starting point halfway towards the column outside it; the IN flags
// do the same for the point where the edge ends at the next row.
constexpr int FLAG_LEFT_OUT = 1;
constexpr int FLAG_LEFT_IN = 2;
constexpr int FLAG_RIGHT_OUT = 4;
constexpr int FLAG_RIGHT_IN = 8;

// Columns of the runs around one run of the current row, with 0 meaning that no run was found. The
// left side takes the leftmost overlapping runs and the right side the rightmost, so the two may
// describe different runs where a stroke forks.
struct Neighbours {
  int K, Ek, Sp, J;  // left side
  int Sk, O, Ep, N;  // right side
};

Neighbours neighbours_of(int H, int G, const RunList& previous, const RunList& next,
                         const RunList& following) {
  Neighbours n{};
  Run left = overlapping_from_left(next, H, G);
  n.K = left.start;
  n.Ek = left.end;
  n.Sp = overlapping_from_left(previous, H, G).start;
  // The following row is matched against the next row's run, not the current one, so it shows
  // where the edge goes after the next step.
  n.J = left.start != 0 ? overlapping_from_left(following, n.K, n.Ek).start : 0;
  Run right = overlapping_from_right(next, H, G);
  n.Sk = right.start;
  n.O = right.end;
  n.Ep = overlapping_from_right(previous, H, G).end;
  n.N = right.start != 0 ? overlapping_from_right(following, n.Sk, n.O).end : 0;
  return n;
}

// Chooses the column the left edge should head for by the next source row. It compares the next
// row's start with the current one, and the previous and following rows show whether the step
// belongs to a longer slope.
int left_target(int H, int M, const Neighbours& n, int& flags) {
  int K = n.K, Sp = n.Sp, J = n.J;
  int L = H;
  if (K == 0) {
    // Nothing lies below, so the stroke end is tapered: one column inwards, or two when Sp is less
    // than H.
    L = Sp < H ? H + 2 : H + 1;
  } else if (K < H - 1) {
    if (Sp != 0) {
      int delta = Sp - H;
      // A slope coming from above is continued instead of jumping all the way. With H = 10, Sp =
      // 12 and K = 4, delta is 2 and 4 < 6, so the target is 8.
      if (delta >= -2) L = 2 * std::abs(delta) < H - K ? H - delta : K;
    } else {
      // A step of at least four times the run's own width is taken as another stroke, and the edge
      // moves by just one column.
      L = H - K >= M ? H - 1 : K;
    }
    if (L != K && J != 0 && J + 1 < K) L = K;
  } else if (K > H + 1) {
    int d = J - K;
    if (J == 0 || (d >= -2 && 2 * std::abs(d) >= K - H) || (Sp != 0 && Sp < H)) L = K;
  } else {
    // The starts differ by at most one column, so the edge goes straight there; the flags then
    // soften the small step where a neighbouring row shows that a slope begins or ends.
    L = K;
    if (K > H && J == K) flags |= FLAG_LEFT_IN;
    if (K < H && Sp == H) flags |= FLAG_LEFT_OUT;
    if (K == H) {
      if (J != 0 && J + 1 == K) flags |= FLAG_LEFT_IN;
      if (Sp != 0 && H == Sp + 1) flags |= FLAG_LEFT_OUT;
    }
  }
  return L;
}

// The right edge's counterpart of left_target, but not an exact mirror image: several thresholds
// differ, so a change on one side cannot simply be copied to the other.
int right_target(int G, int M, const Neighbours& n, int& flags) {
  int O = n.O, Ep = n.Ep, N = n.N;
  int R = G;
  if (O == 0) {
    R = G < Ep ? G - 2 : G - 1;
  } else if (O > G + 1) {
    if (Ep != 0) {
      int delta = G - Ep;
      if (delta >= -2) R = 2 * std::abs(delta) < O - G ? G + delta : O;
    } else {
      R = O - G < M ? O : G + 1;
    }
  } else if (O < G - 1) {
    if (N != 0) {
      int delta = O - N;
      if ((delta >= -2 && 2 * std::abs(delta) >= G - O) || (Ep != 0 && G < Ep)) R = O;
    } else {
      if (G - O < 3) R = O;
      if (G < Ep) R = O;
    }
  } else {
    R = O;
    if (O > G && Ep == G) flags |= FLAG_RIGHT_OUT;
    if (O < G && N == O) flags |= FLAG_RIGHT_IN;
    if (O == G) {
      if (N == O + 1) flags |= FLAG_RIGHT_IN;
      if (Ep == G + 1) flags |= FLAG_RIGHT_OUT;
    }
  }
  return R;
}

struct SmoothRows {
  RunList previous, current, next, following;
};

void interpolate_run(int H, int G, const SmoothRows& rows, DestBitmap& d, int y0, int n, int w,
                     int W) {
  Neighbours nb = neighbours_of(H, G, rows.previous, rows.next, rows.following);
  // Four times the run's width, the limit beyond which a sideways step no longer counts as the
  // same stroke.
  int M = 4 * (G - H + 1);
  int flags = 0;
  // Tapering and slope continuation can step outside the glyph, so targets are held to columns 1
  // to w.
  int L = std::clamp(left_target(H, M, nb, flags), 1, w);
  int R = std::clamp(right_target(G, M, nb, flags), 1, w);
  auto X = [&](int v) { return round_div(v, W, w); };
  // Columns count from 1, so H - 1 is the run's left boundary and G the boundary just after it.
  // With w = 4, W = 8, H = 2 and G = 3 these map to 2 and 6, the same pixels 2 to 5 that
  // enlarge_row draws.
  int a0 = X(H - 1);
  if (flags & FLAG_LEFT_OUT) {
    int outer = (a0 + X(H - 2)) / 2;
    // Row y0 has already been drawn, so the part by which the edge moves out is added to it here.
    set_span(d, y0, outer, a0);
    a0 = outer;
  }
  int a1 = X(L - 1);
  if (flags & FLAG_LEFT_IN) a1 = (a1 + X(L - 2)) / 2;
  int b0 = X(G);
  if (flags & FLAG_RIGHT_OUT) {
    int outer = (b0 + X(G + 1)) / 2;
    set_span(d, y0, b0 - 1, outer - 1);
    b0 = outer;
  }
  int b1 = X(R);
  if (flags & FLAG_RIGHT_IN) b1 = (b1 + X(R + 1)) / 2;
  // Starts at 1 because row 0 is the drawn source row, and stops before n, where the next one is
  // drawn. With a0 = 2, a1 = 6 and n = 4 the left edge passes through 3, 4 and 5. Edges that cross
  // give an empty span.
  for (int i = 1; i < n; ++i) {
    int left = a0 + round_div(i, a1 - a0, n);
    int right = std::min(round_div(i, b1 - b0, n) + b0 - 1, W - 1);
    set_span(d, y0 + i, left, right);
  }
}

void interpolate_rows(const SmoothRows& rows, DestBitmap& d, int y0, int y1, int w, int W) {
  const RunList& cur = rows.current;
  for (int i = 0; i < MAX_RUNS && cur.start[i] != 0; ++i)
    interpolate_run(cur.start[i], cur.end[i], rows, d, y0, y1 - y0, w, W);
}

}  // namespace

// Computes a * b / c rounded to nearest, halves away from zero: 3 * 5 / 2 gives 8 and -3 * 5 / 2
// gives -8. A zero divisor gives 0.
int round_div(int a, int b, int c) {
  if (c == 0) return 0;
  // The product is cut to 32 bits before the division, so the operands must keep it within that
  // range.
  int64_t product = int64_t{static_cast<int32_t>(int64_t{a} * b)};
  int64_t half = std::abs(int64_t{c}) / 2;
  product += product >= 0 ? half : -half;
  return static_cast<int>(product / c);
}

// Transposes in place by 8 by 8 blocks over a square large enough for both dimensions.
void transpose_blocks(SourceBitmap& s) {
  int n = std::max(byte_width(s.width), byte_width(s.height));
  // The square must fit the stride and the buffer; if it does not, bitmap and dimensions are left
  // unchanged.
  if (n > s.stride || static_cast<std::size_t>(n) * 8 * s.stride > s.bits.size()) return;
  for (int i = 0; i < n; ++i) {
    store_block(s, i, i, transpose_8x8(load_block(s, i, i)));
    for (int j = i + 1; j < n; ++j) {
      // Both mirrored blocks must be loaded before either is stored, because each overwrites the
      // other's place.
      std::array<uint8_t, 8> a = transpose_8x8(load_block(s, i, j));
      std::array<uint8_t, 8> b = transpose_8x8(load_block(s, j, i));
      store_block(s, i, j, b);
      store_block(s, j, i, a);
    }
  }
  std::swap(s.width, s.height);
}

// Reduces rotation and mirroring to at most one transpose, one row reversal and one left-right
// mirror, so combined requests need no extra passes. Other rotation values count as upright.
void prepare_source(SourceBitmap& s, int orientation, int rotation, int mirror) {
  bool transpose = false;
  bool reverse = false;
  bool mirrored = false;
  if (rotation == ROTATE_LEFT) {
    transpose = reverse = true;
  } else if (rotation == ROTATE_RIGHT) {
    transpose = mirrored = true;
  } else if (rotation == ROTATE_HALF) {
    reverse = mirrored = true;
  }
  // Toggling lets a mirror cancel part of a rotation: a half turn with mirror 1 leaves just the
  // row reversal. Other nonzero mirror values flip top to bottom.
  if (mirror == 1)
    mirrored = !mirrored;
  else if (mirror != 0)
    reverse = !reverse;
  if (orientation == 1 && transpose) {
    // A glyph stored by columns already is the transpose asked for, and
    // the buffer's rows are its rows.
    transpose = false;
  } else if (orientation >= 1) {
    transpose_blocks(s);
    // Orientation 3 drops 3 - 1 = 2 rows from the top. This has to follow the transpose, as the
    // rows to drop are those of the upright glyph; a count that would leave nothing is ignored.
    int dropped = orientation - 1;
    if (dropped > 0 && dropped < s.height) drop_top_rows(s, dropped);
  }
  if (transpose) transpose_blocks(s);
  if (reverse) reverse_row_order(s);
  if (mirrored) mirror_rows(s);
}

// Pixels 0110 give start 2 and end 3: counting from 1 keeps 0 free as the end mark. Runs beyond
// MAX_RUNS are not recorded.
RunList runs_of_row(const SourceBitmap& s, int row) {
  RunList list;
  int count = 0;
  int x = 0;
  while (x < s.width && count < MAX_RUNS) {
    if (!pixel(s, row, x)) {
      ++x;
      continue;
    }
    int first = x;
    while (x < s.width && pixel(s, row, x)) ++x;
    list.start[count] = static_cast<int16_t>(first + 1);
    list.end[count] = static_cast<int16_t>(x);
    ++count;
  }
  return list;
}

bool smoothing_applies(bool smooth, int w, int h, int W, int H) {
  // Both directions must grow by about a quarter or more. For h = 16, H = 20 passes with 80 / 5 =
  // 16, while H = 19 gives 15 and does not.
  return smooth && h < H && 4 * H / 5 >= h && 4 * W / 5 >= w;
}

void draw_scaled(const SourceBitmap& s, DestBitmap& d, int W, int H, bool smooth) {
  int w = s.width;
  int h = s.height;
  if (w <= 0 || h <= 0 || W <= 0 || H <= 0) return;
  bool smoothing = smoothing_applies(smooth, w, h, W, H);
  SmoothRows rows;
  // Rows past the bottom count as empty, which makes strokes on the last row taper off.
  auto runs_or_empty = [&](int r) { return r < h ? runs_of_row(s, r) : RunList{}; };
  if (smoothing) {
    rows.current = runs_or_empty(0);
    rows.next = runs_or_empty(1);
    rows.following = runs_or_empty(2);
  }
  int y0 = 0;
  for (int r = 0; r < h; ++r) {
    // Source row r fills output rows y0 up to but not including y1. With h = 16 and H = 40 the
    // first band is rows 0 to 2 and the second rows 3 and 4. When shrinking, several source rows
    // may share an output row and are OR-ed together.
    int y1 = round_div(r + 1, H, h);
    draw_row(s, r, d, y0, W);
    if (y0 + 1 < y1) {
      if (smoothing) {
        interpolate_rows(rows, d, y0, y1, w, W);
      } else {
        for (int y = y0 + 1; y < y1; ++y) copy_dest_row_down(d, y);
      }
    }
    y0 = y1;
    if (smoothing) {
      // Slides the four-row window down by one. The order matters, since each list is overwritten
      // right after it has been passed on.
      rows.previous = rows.current;
      rows.current = rows.next;
      rows.next = rows.following;
      rows.following = r < h - 3 ? runs_of_row(s, r + 3) : RunList{};
    }
  }
}

void place_glyph(ServiceState& state, fontproto::FontRequestBlock& block, const DotGlyph& glyph) {
  if (block.get(fontproto::field::DRAW_KEY) != fontproto::DRAW_KEY_VALUE) return;
  int W = block.get(fontproto::field::WIDTH);
  int H = std::min(block.get(fontproto::field::HEIGHT), block.get(fontproto::field::OUT_ROWS));
  int out_row_bytes = block.get(fontproto::field::OUT_ROW_BYTES);
  if (W == 0 || H == 0 || out_row_bytes == 0) return;
  uint32_t start = block.out_bitmap().linear();
  uint64_t size = uint64_t{static_cast<uint32_t>(H)} * static_cast<uint32_t>(out_row_bytes);
  if (start + size > END_OF_MEMORY) return;

  SourceBitmap source{state.work_area, glyph.row_bytes, glyph.width, glyph.height};
  if (glyph.orientation != GlyphOrientation::horizontal) std::swap(source.width, source.height);
  prepare_source(source, glyph.orientation_code(), block.get(fontproto::field::ROTATION),
                 block.get(fontproto::field::MIRROR));

  int clip = std::min(W, 8 * out_row_bytes);
  DestBitmap dest;
  dest.stride = byte_width(clip);
  dest.clip_width = clip;
  dest.rows = H;
  std::vector<uint8_t>& rows = state.placement_rows;
  std::size_t needed = static_cast<std::size_t>(dest.stride) * H;
  if (rows.size() < needed) rows.resize(needed);
  std::fill_n(rows.begin(), needed, uint8_t{0});
  dest.bits = std::span(rows).first(needed);
  draw_scaled(source, dest, W, H, block.get(fontproto::field::SMOOTH) != 0);

  // OR the glyph in, row by row, through normalised pointers that cannot
  // wrap inside a segment.
  pc::Memory& memory = state.machine->memory();
  std::vector<uint8_t> row(static_cast<std::size_t>(dest.stride));
  for (int y = 0; y < H; ++y) {
    const uint8_t* glyph_row = rows.data() + static_cast<std::size_t>(y) * dest.stride;
    if (std::all_of(glyph_row, glyph_row + dest.stride, [](uint8_t b) { return b == 0; })) continue;
    pc::FarPtr p = normalised(start + static_cast<uint32_t>(y * out_row_bytes));
    memory.read(p, row);
    or_bytes(row.data(), glyph_row, row.size());
    memory.write(p, row);
  }
}

}  // namespace font
