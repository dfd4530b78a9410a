/*
 * Turns glyph outlines into the byte streams of several font formats. curve_commands rounds
 * contours to a 0 to 255 grid and writes commands with absolute coordinates; wps_nibbles and
 * ucdos_nibbles repack that stream into half bytes, the latter with short relative forms. For
 * stroke formats, flatten turns curves into integer polygons, which vector_strokes or
 * vector_point_list then writes. simplified works one step earlier, on the glyph itself, and makes
 * the later encoding smaller. The functions share no state, so each result depends on the
 * arguments alone.
 */
#include "tools/outline/outline_encode.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "font/outline/decoders.h"

namespace outline_build {
namespace {

struct IntPoint {
  int x = 0, y = 0;
  bool operator==(const IntPoint&) const = default;
};

IntPoint quantized(Point p, int limit) {
  return IntPoint{std::clamp(static_cast<int>(std::lround(p.x)), 0, limit),
                  std::clamp(static_cast<int>(std::lround(p.y)), 0, limit)};
}

uint8_t b(int v) {
  return static_cast<uint8_t>(v);
}

// Compares slopes by cross multiplication, so the test is exact and needs no division: (0,0),
// (2,1), (6,3) gives 2*3 == 1*6. It also holds when two of the points coincide.
bool collinear(IntPoint a, IntPoint c, IntPoint e) {
  return (c.x - a.x) * (e.y - a.y) == (c.y - a.y) * (e.x - a.x);
}

// The last line of `out` when it ends at `cur` and runs the same way as a
// line on to `e`: that line is then lengthened instead of a new one added.
bool extend_line(Bytes& out, IntPoint& cur, IntPoint from, IntPoint e, std::size_t last) {
  // Offset 0 always holds the contour's move command, so `last` == 0 can mean that there is no
  // line to lengthen.
  if (last == 0 || last >= out.size()) return false;
  uint8_t c = out[last];
  if (c != font::CURVE_LINE && c != font::CURVE_HORIZONTAL && c != font::CURVE_VERTICAL)
    return false;
  // A zero cross product means the same direction or the opposite one, and a positive dot product
  // rules out the opposite. From (0,0) over (4,2) to (10,5): cross 4*3 - 2*6 = 0, dot 4*6 + 2*3 =
  // 30, so the two merge.
  long cross = static_cast<long>(cur.x - from.x) * (e.y - cur.y) -
               static_cast<long>(cur.y - from.y) * (e.x - cur.x);
  long dot = static_cast<long>(cur.x - from.x) * (e.x - cur.x) +
             static_cast<long>(cur.y - from.y) * (e.y - cur.y);
  if (cross != 0 || dot <= 0) return false;
  // Removes the old line and sets `cur` back to its start; the caller then writes the full line
  // from there. This relies on `last` being the final command in `out`.
  out.resize(last);
  cur = from;
  return true;
}

struct LineState {
  std::size_t last = 0;  // where the last command of the contour starts
  IntPoint from;         // and the point it started from
};

// Writes nothing for a line of no length. Horizontal and vertical lines take two bytes instead of
// three because the unchanged coordinate is left out.
void line(Bytes& out, IntPoint& cur, IntPoint e, LineState* st = nullptr) {
  if (e == cur) return;
  if (st && extend_line(out, cur, st->from, e, st->last)) {
    // cur is now the start of the merged line
  }
  if (st) {
    st->last = out.size();
    st->from = cur;
  }
  if (e.y == cur.y)
    out.insert(out.end(), {font::CURVE_HORIZONTAL, b(e.x)});
  else if (e.x == cur.x)
    out.insert(out.end(), {font::CURVE_VERTICAL, b(e.y)});
  else
    out.insert(out.end(), {font::CURVE_LINE, b(e.x), b(e.y)});
  cur = e;
}

// Packs half bytes in the order given, starting with the low or the high half of each byte: 1 then
// 2 gives 0x21 with low_first and 0x12 without. After an odd number, the unused half of the last
// byte stays zero.
class NibbleWriter {
 public:
  explicit NibbleWriter(bool low_first) : low_first_(low_first) {}
  void nibble(unsigned v) {
    v &= 0xF;
    if (!half_) {
      out_.push_back(low_first_ ? static_cast<uint8_t>(v) : static_cast<uint8_t>(v << 4));
    } else {
      out_.back() |= low_first_ ? static_cast<uint8_t>(v << 4) : static_cast<uint8_t>(v);
    }
    half_ = !half_;
  }
  // The high half goes first whatever the packing order, so with low_first an aligned 0x3A is
  // stored as 0xA3.
  void byte(uint8_t v) {
    nibble(v >> 4);
    nibble(v & 0xF);
  }
  void bits(unsigned v, int nibbles) {
    for (int i = nibbles - 1; i >= 0; --i) nibble(v >> (4 * i));
  }
  Bytes take() { return std::move(out_); }

 private:
  bool low_first_;
  bool half_ = false;
  Bytes out_;
};

// The top bit is the sign and the rest the size: -3 in 4 bits is 1011. Check with fits first, or a
// large value would run into the sign bit.
unsigned sign_magnitude(int v, int bits) {
  unsigned m = static_cast<unsigned>(std::abs(v));
  return v < 0 ? (1u << (bits - 1)) | m : m;
}

// The range is symmetric, -7 to 7 for 4 bits and -31 to 31 for 6, so -8 does not fit as it would
// in two's complement.
bool fits(int v, int bits) {
  return std::abs(v) < (1 << (bits - 1));
}

}  // namespace

Bytes curve_commands(const Glyph& glyph) {
  Bytes out;
  for (const Contour& c : glyph) {
    IntPoint start = quantized(c.start, 255);
    // Each contour is built in its own buffer so that it can still be dropped whole at the end.
    Bytes part{font::CURVE_MOVE, b(start.x), b(start.y)};
    IntPoint cur = start;
    LineState st;
    // After a curve, the next line must not merge with a line before it: extend_line would cut the
    // curve off along with that line.
    auto curve_done = [&] { st.last = 0; };
    for (const Segment& s : c.segments) {
      IntPoint e = quantized(s.end(), 255);
      if (s.kind == Segment::line) {
        line(part, cur, e, &st);
      } else if (s.kind == Segment::quadratic) {
        IntPoint k = quantized(s.p[0], 255);
        // A control point on the straight line between the ends, or on an end, is written as a
        // line, which is shorter and can merge with its neighbours.
        if (k == cur || k == e || collinear(cur, k, e)) {
          line(part, cur, e, &st);
          continue;
        }
        part.insert(part.end(), {font::CURVE_QUADRATIC, b(k.x), b(k.y), b(e.x), b(e.y)});
        cur = e;
        curve_done();
      } else {
        IntPoint k1 = quantized(s.p[0], 255), k2 = quantized(s.p[1], 255);
        if (collinear(cur, k1, e) && collinear(cur, k2, e)) {
          line(part, cur, e, &st);
          continue;
        }
        part.insert(part.end(),
                    {font::CURVE_CUBIC, b(k1.x), b(k1.y), b(k2.x), b(k2.y), b(e.x), b(e.y)});
        cur = e;
        curve_done();
      }
    }
    // Closes the contour; if it already ends at its start, this adds nothing.
    line(part, cur, start, &st);
    // Three bytes are the move alone, so a contour that shrank to a single grid point is left out.
    if (part.size() > 3) out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

// The command takes one nibble and each argument two, so a slanted line needs five nibbles instead
// of three bytes. Packing stops at a command above CURVE_CUBIC or at one whose arguments are cut
// short.
Bytes wps_nibbles(std::span<const uint8_t> commands) {
  NibbleWriter w(false);
  std::size_t i = 0;
  while (i < commands.size()) {
    uint8_t c = commands[i];
    int n = font::curve_command_arguments(c);
    if (c > font::CURVE_CUBIC || i + 1 + static_cast<std::size_t>(n) > commands.size()) break;
    w.nibble(c);
    for (int k = 0; k < n; ++k) w.byte(commands[i + 1 + static_cast<std::size_t>(k)]);
    i += 1 + static_cast<std::size_t>(n);
  }
  return w.take();
}

// Follows the pen in x and y, because the short forms store differences from it. Each command must
// therefore update the pen, whichever form was chosen.
Bytes ucdos_nibbles(std::span<const uint8_t> commands) {
  NibbleWriter w(true);
  int x = 0, y = 0;
  std::size_t i = 0;
  auto rel = [&](int bits, int dx, int dy) {
    if (bits == 4) {
      w.nibble(sign_magnitude(dx, 4));
      w.nibble(sign_magnitude(dy, 4));
    } else {
      // Two 6-bit values make 12 bits, or three nibbles: dx 5 and dy -9 give 0x140 | 0x29 = 0x169,
      // written as 1, 6, 9.
      w.bits(sign_magnitude(dx, 6) << 6 | sign_magnitude(dy, 6), 3);
    }
  };
  while (i < commands.size()) {
    uint8_t c = commands[i];
    int n = font::curve_command_arguments(c);
    if (i + 1 + static_cast<std::size_t>(n) > commands.size()) break;
    const uint8_t* a = &commands[i + 1];
    i += 1 + static_cast<std::size_t>(n);
    switch (c) {
      case font::CURVE_MOVE:
        w.nibble(0), w.byte(a[0]), w.byte(a[1]);
        x = a[0], y = a[1];
        break;
      case font::CURVE_HORIZONTAL:
        w.nibble(1), w.byte(a[0]);
        x = a[0];
        break;
      case font::CURVE_VERTICAL:
        w.nibble(2), w.byte(a[0]);
        y = a[0];
        break;
      case font::CURVE_LINE: {
        int dx = a[0] - x, dy = a[1] - y;
        // Ordered by size: three nibbles, then the four-nibble forms, then five for absolute
        // coordinates. For dx 3 and dy 40 neither relative form fits, so form 7 stores dx in a
        // nibble and y as an absolute byte.
        if (fits(dx, 4) && fits(dy, 4))
          w.nibble(9), rel(4, dx, dy);
        else if (fits(dx, 6) && fits(dy, 6))
          w.nibble(10), rel(6, dx, dy);
        else if (fits(dx, 4))
          w.nibble(7), w.nibble(sign_magnitude(dx, 4)), w.byte(a[1]);
        else if (fits(dy, 4))
          w.nibble(8), w.byte(a[0]), w.nibble(sign_magnitude(dy, 4));
        else
          w.nibble(3), w.byte(a[0]), w.byte(a[1]);
        x = a[0], y = a[1];
        break;
      }
      case font::CURVE_QUADRATIC:
      case font::CURVE_CUBIC: {
        int points = c == font::CURVE_QUADRATIC ? 2 : 3;
        int d[6];
        int px = x, py = y;
        for (int k = 0; k < points; ++k) {
          // Each point is relative to the one before it, not to the start of the curve.
          d[2 * k] = a[2 * k] - px;
          d[2 * k + 1] = a[2 * k + 1] - py;
          px = a[2 * k], py = a[2 * k + 1];
        }
        // A curve uses one width for all its differences, so a single large one forces the next
        // wider form.
        auto all_fit = [&](int bits) {
          for (int k = 0; k < 2 * points; ++k)
            if (!fits(d[k], bits)) return false;
          return true;
        };
        int base = c == font::CURVE_QUADRATIC ? 11 : 13;
        if (all_fit(4)) {
          w.nibble(static_cast<unsigned>(base));
          for (int k = 0; k < points; ++k) rel(4, d[2 * k], d[2 * k + 1]);
        } else if (all_fit(6)) {
          w.nibble(static_cast<unsigned>(base + 1));
          for (int k = 0; k < points; ++k) rel(6, d[2 * k], d[2 * k + 1]);
        } else {
          w.nibble(c);
          for (int k = 0; k < 2 * points; ++k) w.byte(a[k]);
        }
        x = px, y = py;
        break;
      }
      // `i` has already moved past the arguments, so an unlisted command is skipped whole.
      default:
        break;
    }
  }
  return w.take();
}

namespace {

// Adds the points after `from`, which the caller has already added. Points that round to the same
// grid position as the last one are skipped.
void flatten_into(Polygon& poly, Point from, const Segment& s, double tolerance, int limit) {
  auto add = [&](Point p) {
    int x = std::clamp(static_cast<int>(std::lround(p.x)), 0, limit);
    int y = std::clamp(static_cast<int>(std::lround(p.y)), 0, limit);
    if (poly.empty() || poly.back() != std::make_pair(x, y)) poly.emplace_back(x, y);
  };
  if (s.kind == Segment::line) {
    add(s.p[0]);
    return;
  }
  double length = 0;
  Point prev = from;
  int controls = s.kind == Segment::quadratic ? 2 : 3;
  for (int k = 0; k < controls; ++k) {
    length += std::hypot(s.p[k].x - prev.x, s.p[k].y - prev.y);
    prev = s.p[k];
  }
  // The step count grows with the square root of the control polygon's length: 100 units at
  // tolerance 0.25 give sqrt(400) = 20 steps. The tolerance must be above zero.
  int steps = std::max(1, static_cast<int>(std::ceil(std::sqrt(length / tolerance))));
  for (int i = 1; i <= steps; ++i) {
    double t = static_cast<double>(i) / steps, u = 1 - t;
    Point p;
    if (s.kind == Segment::quadratic) {
      p.x = u * u * from.x + 2 * u * t * s.p[0].x + t * t * s.p[1].x;
      p.y = u * u * from.y + 2 * u * t * s.p[0].y + t * t * s.p[1].y;
    } else {
      p.x = u * u * u * from.x + 3 * u * u * t * s.p[0].x + 3 * u * t * t * s.p[1].x +
            t * t * t * s.p[2].x;
      p.y = u * u * u * from.y + 3 * u * u * t * s.p[0].y + 3 * u * t * t * s.p[1].y +
            t * t * t * s.p[2].y;
    }
    add(p);
  }
}

// Drops points that lie on the line between their neighbours.
void drop_collinear(Polygon& p) {
  bool changed = true;
  // Removing a point can put its neighbours in line, and the point that slides into its place is
  // not tested in the same pass, so passes repeat until one removes nothing. A triangle is never
  // reduced further.
  while (changed && p.size() > 3) {
    changed = false;
    for (std::size_t i = 0; i < p.size() && p.size() > 3; ++i) {
      auto a = p[(i + p.size() - 1) % p.size()], c = p[i], e = p[(i + 1) % p.size()];
      if ((c.first - a.first) * (e.second - a.second) ==
          (c.second - a.second) * (e.first - a.first)) {
        p.erase(p.begin() + static_cast<std::ptrdiff_t>(i));
        changed = true;
      }
    }
  }
}

}  // namespace

std::vector<Polygon> flatten(const Glyph& glyph, double tolerance, int limit) {
  std::vector<Polygon> out;
  for (const Contour& c : glyph) {
    Polygon poly;
    Point cur = c.start;
    // Passing the start through as a line gives it the same rounding and clamping as the other
    // points.
    flatten_into(poly, cur, Segment{Segment::line, {c.start}}, tolerance, limit);
    for (const Segment& s : c.segments) {
      flatten_into(poly, cur, s, tolerance, limit);
      cur = s.end();
    }
    while (poly.size() > 1 && poly.back() == poly.front()) poly.pop_back();
    drop_collinear(poly);
    // Fewer than three points enclose no area, so such a contour is dropped.
    if (poly.size() >= 3) out.push_back(std::move(poly));
  }
  return out;
}

namespace {

double distance_to_line(Point p, Point a, Point b) {
  double dx = b.x - a.x, dy = b.y - a.y;
  double length = std::hypot(dx, dy);
  // With both ends equal there is no line to measure from, so the distance to that point is used
  // and a division by zero avoided.
  if (length == 0) return std::hypot(p.x - a.x, p.y - a.y);
  return std::abs((p.x - a.x) * dy - (p.y - a.y) * dx) / length;
}

// Douglas-Peucker over points[first..last], marking the ones to keep.
void keep_points(const std::vector<Point>& points, std::size_t first, std::size_t last,
                 double tolerance, std::vector<bool>& keep) {
  if (last <= first + 1) return;
  double worst = 0;
  std::size_t at = first;
  for (std::size_t i = first + 1; i < last; ++i) {
    double d = distance_to_line(points[i], points[first], points[last]);
    if (d > worst) worst = d, at = i;
  }
  // When even the farthest point is near enough, all points between the ends go. Otherwise that
  // point is kept and both halves are examined the same way. The caller must have marked the two
  // ends.
  if (worst <= tolerance) return;
  keep[at] = true;
  keep_points(points, first, at, tolerance, keep);
  keep_points(points, at, last, tolerance, keep);
}

}  // namespace

// Collects neighbouring straight segments, and curves whose control points lie closer to the chord
// than the tolerance, into `run`, and thins each run as a whole. Other curves pass through
// unchanged.
Glyph simplified(const Glyph& glyph, double tolerance) {
  Glyph out;
  for (const Contour& c : glyph) {
    Contour r{c.start, {}};
    Point cur = c.start;
    std::vector<Point> run{cur};
    auto flush = [&] {
      if (run.size() < 2) return;
      std::vector<bool> keep(run.size(), false);
      keep.front() = keep.back() = true;
      keep_points(run, 0, run.size() - 1, tolerance, keep);
      for (std::size_t i = 1; i < run.size(); ++i)
        if (keep[i]) r.segments.push_back(Segment{Segment::line, {run[i]}});
      // Keeps only the last point, as the start of whatever follows.
      run.erase(run.begin(), run.end() - 1);
    };
    for (const Segment& s : c.segments) {
      bool straight = s.kind == Segment::line;
      if (s.kind == Segment::quadratic)
        straight = distance_to_line(s.p[0], cur, s.p[1]) < tolerance;
      else if (s.kind == Segment::cubic)
        straight = distance_to_line(s.p[0], cur, s.p[2]) < tolerance &&
                   distance_to_line(s.p[1], cur, s.p[2]) < tolerance;
      if (straight) {
        run.push_back(s.end());
      } else {
        // The pending lines must be written before the curve to keep the contour in order.
        flush();
        r.segments.push_back(s);
        run = {s.end()};
      }
      cur = s.end();
    }
    flush();
    out.push_back(std::move(r));
  }
  return out;
}

// Coordinates must lie within 0 to 127, as a start point has seven bits for each. Polygons must
// not be empty; the edge from the last point back to the first is not written.
Bytes vector_strokes(const std::vector<Polygon>& polygons) {
  Bytes out;
  for (const Polygon& poly : polygons) {
    auto [x0, y0] = poly.front();
    // The start point is spread over two bytes, with the lowest bit of x on top of y: (75,20)
    // becomes 0xE5, 0x94.
    out.push_back(static_cast<uint8_t>(0xC0 | (x0 >> 1)));
    out.push_back(static_cast<uint8_t>((x0 & 1) << 7 | y0));
    int x = x0, y = y0;
    Bytes run;
    auto flush = [&] {
      if (run.empty()) return;
      out.push_back(static_cast<uint8_t>(run.size()));
      out.insert(out.end(), run.begin(), run.end());
      run.clear();
    };
    for (std::size_t i = 1; i < poly.size(); ++i) {
      int dx = poly[i].first - x, dy = poly[i].second - y;
      x = poly[i].first, y = poly[i].second;
      if (fits(dx, 4) && fits(dy, 4)) {
        run.push_back(static_cast<uint8_t>(sign_magnitude(dx, 4) << 4 | sign_magnitude(dy, 4)));
        // The count byte stays at 63 or below, so its top two bits are clear and it cannot be
        // mistaken for the codes from 0x80 up.
        if (run.size() == 0x3F) flush();
        continue;
      }
      // Short steps collected so far come first, or the points would be written out of order.
      flush();
      // A long step with one small difference takes two bytes instead of three: dx 2 and dy -40
      // give 0x82, 0xA8.
      if (fits(dx, 4)) {
        out.push_back(static_cast<uint8_t>(0x80 | sign_magnitude(dx, 4)));
        out.push_back(static_cast<uint8_t>(sign_magnitude(dy, 8)));
      } else if (fits(dy, 4)) {
        out.push_back(static_cast<uint8_t>(0x90 | sign_magnitude(dy, 4)));
        out.push_back(static_cast<uint8_t>(sign_magnitude(dx, 8)));
      } else {
        out.push_back(0xA0);
        out.push_back(static_cast<uint8_t>(sign_magnitude(dx, 8)));
        out.push_back(static_cast<uint8_t>(sign_magnitude(dy, 8)));
      }
    }
    flush();
  }
  return out;
}

// Each polygon is a point count followed by its points, x in the low byte and y in the high one,
// so (18,52) is stored as the bytes 18, 52. A count of zero ends the list, so no polygons at all
// still gives two bytes.
Bytes vector_point_list(const std::vector<Polygon>& polygons) {
  Bytes out;
  auto word = [&](unsigned v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  for (const Polygon& poly : polygons) {
    word(static_cast<unsigned>(poly.size()));
    for (auto [x, y] : poly) word(static_cast<unsigned>(y << 8 | x));
  }
  word(0);
  return out;
}

}  // namespace outline_build
