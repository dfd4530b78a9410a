/*
 * Turns decoded glyph data into a contour list: a point count and that many x, y word pairs per
 * contour, RECTANGLE_COUNT and four corners per rectangle, and a 0 count at the end. Curve
 * commands are scaled to pixels and flattened by ContourWriter, with interpret_with_retries
 * thinning the points further while the list is too large; transform_curve_points then shifts and
 * turns that list in place. Vector glyphs take one pass through transform_vector_points, which
 * scales and places together. Both transforms share the rotation and mirror helpers, so the two
 * kinds of glyph are oriented alike.
 */
#include "font/outline/contours.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "font/outline/decoders.h"
#include "font/outline/round_div.h"

namespace font {
namespace {

constexpr std::size_t MIN_FREE_WORDS = 12;
constexpr int MAX_RECTANGLES = 64;
// Components may name components; past this many the glyph is taken as
// it stands (a loop of components would otherwise fill all the room).
constexpr int MAX_COMPONENTS = 64;
constexpr double MAX_COORDINATE = 32767.0;
constexpr int STEP_LENGTH = 4;
constexpr int MIN_STEPS = 3;
constexpr int PLACEMENT_BYTES = 4;
constexpr int COMPONENT254_BASE = 246;
constexpr int COMPONENT255_BASE = 502;

struct PixelPoint {
  int x = 0;
  int y = 0;
  bool operator==(const PixelPoint&) const = default;
};

struct Rectangle {
  PixelPoint a, b;
};

// Collects contours into the points area, keeping the room the end needs.
class ContourWriter {
 public:
  ContourWriter(std::span<uint16_t> out, int decimation)
      : out_(out.first(std::min(out.size(), CURVE_CONTOUR_WORDS))), decimation_(decimation) {}

  // The position itself isn't stored; the contour opens with the first point drawn after it. Two
  // moves in a row therefore leave no empty contour, whose 0 count would end the list early.
  void move_to(PixelPoint p) {
    close();
    current_ = p;
  }

  void point(PixelPoint p) {
    current_ = p;
    if (too_large_) return;
    // A point takes up to three words, as the first of a contour also reserves its count. Stopping
    // below 12 free words leaves at least nine behind for the end mark.
    if (free_words() < MIN_FREE_WORDS) {
      too_large_ = true;
      return;
    }
    if (!open_) {
      // The count isn't known yet, so its word is reserved here and filled in by close().
      count_at_ = pos_++;
      points_ = 0;
      open_ = true;
    }
    out_[pos_++] = static_cast<uint16_t>(p.x);
    out_[pos_++] = static_cast<uint16_t>(p.y);
    ++points_;
  }

  // Rectangles wait in rects_ until finish(), since writing one now could land in the middle of an
  // open contour's points. They leave the current point alone.
  void rectangle(PixelPoint a, PixelPoint b) {
    if (rectangles_ == MAX_RECTANGLES) {
      too_large_ = true;
      return;
    }
    rects_[static_cast<std::size_t>(rectangles_++)] = Rectangle{a, b};
  }

  // Flattens a Bézier segment from the current point; `controls` ends with
  // the end point.
  void bezier(std::span<const PixelPoint> controls) {
    PixelPoint start = current_;
    int length = 0;
    PixelPoint from = start;
    for (PixelPoint c : controls) {
      length += std::max(std::abs(c.x - from.x), std::abs(c.y - from.y));
      from = c;
    }
    // The length sums the larger axis distance of each leg of the control polygon, giving about
    // one step per four pixels. From (0,0) over (10,20) to (40,20) it is 20 + 30 = 50, so 12
    // steps; short curves still get three.
    int steps = std::max(length / STEP_LENGTH, MIN_STEPS);
    bool cubic = controls.size() == 3;
    double fx[4], fy[4];
    forward_differences(start.x, controls, steps, cubic, fx, true);
    forward_differences(start.y, controls, steps, cubic, fy, false);
    PixelPoint previous = start, stored = start;
    int produced = 0;
    for (int i = 1; i <= steps; ++i) {
      // Each value takes in the next higher difference before that one advances; another order
      // would leave the curve.
      fx[0] += fx[1], fx[1] += fx[2], fx[2] += fx[3];
      fy[0] += fy[1], fy[1] += fy[2], fy[2] += fy[3];
      PixelPoint p{pixel_of(fx[0]), pixel_of(fy[0])};
      // Steps that stay on the same pixel don't count, so decimation works on distinct pixels:
      // with 2, the second, fourth and sixth are stored.
      if (p == previous) continue;
      previous = p;
      if (++produced % decimation_ == 0) {
        point(p);
        stored = p;
      }
    }
    PixelPoint end = controls.back();
    // Decimation may have skipped the end pixel, so it is added unless it was the last one stored.
    // A curve that never leaves its starting pixel still gives one point.
    if (!(stored == end) || produced == 0) point(end);
    current_ = end;
  }

  PixelPoint current() const { return current_; }
  bool too_large() const { return too_large_; }

  int finish() {
    close();
    for (int i = 0; i < rectangles_ && !too_large_; ++i) {
      // A rectangle takes nine words, the count and four corner pairs, and one more stays free for
      // the end mark.
      if (out_.size() - pos_ < 9 + 1) {
        too_large_ = true;
        break;
      }
      const Rectangle& r = rects_[static_cast<std::size_t>(i)];
      // The corners go round the outline in order, so neighbours in the list share an edge.
      const PixelPoint corners[4] = {
          {r.a.x, r.b.y}, {r.b.x, r.b.y}, {r.b.x, r.a.y}, {r.a.x, r.a.y}};
      out_[pos_++] = static_cast<uint16_t>(RECTANGLE_COUNT);
      for (PixelPoint c : corners) {
        out_[pos_++] = static_cast<uint16_t>(c.x);
        out_[pos_++] = static_cast<uint16_t>(c.y);
      }
    }
    if (too_large_) return OUTLINE_TOO_LARGE;
    out_[pos_++] = 0;
    return static_cast<int>(pos_);
  }

 private:
  std::size_t free_words() const { return out_.size() - pos_; }

  void close() {
    if (!open_) return;
    out_[count_at_] = static_cast<uint16_t>(points_);
    open_ = false;
  }

  static int pixel_of(double v) {
    // The clamp keeps coordinates within 0 to 32767, so transform_curve_points can read them back
    // as signed words. Adding one half before the floor rounds 2.5 to 3.
    return static_cast<int>(std::floor(std::clamp(v, 0.0, MAX_COORDINATE) + 0.5));
  }

  // The value and the forward differences of one coordinate of the curve
  // at steps of 1/n.
  static void forward_differences(int p0, std::span<const PixelPoint> controls, int n, bool cubic,
                                  double f[4], bool x) {
    auto c = [&](std::size_t i) { return static_cast<double>(x ? controls[i].x : controls[i].y); };
    double h = 1.0 / n;
    double P0 = p0;
    if (cubic) {
      // a, b and cc are the coefficients of t³, t² and t, with P0 as the constant. f[1] to f[3]
      // are the first, second and third differences at t = 0; the third is constant for a cubic,
      // so each step needs only additions.
      double a = -P0 + 3 * c(0) - 3 * c(1) + c(2);
      double b = 3 * P0 - 6 * c(0) + 3 * c(1);
      double cc = 3 * (c(0) - P0);
      f[0] = P0;
      f[1] = a * h * h * h + b * h * h + cc * h;
      f[2] = 6 * a * h * h * h + 2 * b * h * h;
      f[3] = 6 * a * h * h * h;
    } else {
      // For a coordinate starting at 0 with controls 0 and 16 and n = 4, a is 16 and b is 0, so
      // f[1] = 1 and f[2] = 2. The additions then give 1, 4, 9 and 16.
      double a = P0 - 2 * c(0) + c(1);
      double b = 2 * (c(0) - P0);
      f[0] = P0;
      f[1] = a * h * h + b * h;
      f[2] = 2 * a * h * h;
      f[3] = 0;
    }
  }

  std::span<uint16_t> out_;
  int decimation_;
  std::size_t pos_ = 0;
  std::size_t count_at_ = 0;
  int points_ = 0;
  bool open_ = false;
  bool too_large_ = false;
  PixelPoint current_;
  std::array<Rectangle, MAX_RECTANGLES> rects_{};
  int rectangles_ = 0;
};

int scaled(int v, int scale, int unit) {
  if (unit <= 0) return 0;
  // Doubling both sides puts the half into whole numbers: 5 × 3 / 2 becomes (30 + 2) / 4 = 8. The
  // 64-bit product avoids overflow, and the truncating division rounds half up because the
  // coordinates passed in are not negative.
  return static_cast<int>((2LL * v * scale + unit) / (2LL * unit));
}

uint8_t placed(uint8_t v, uint8_t offset, uint8_t percent) {
  // The percentage applies before the offset: 100 at 50 percent with offset 20 gives 50 + 20 = 70.
  // Results above 255 are clamped so they don't wrap to the opposite side.
  int r = (v * percent + 50) / 100 + offset;
  return static_cast<uint8_t>(std::clamp(r, 0, 255));
}

// Applies a component's placement bytes to the coordinates of the
// commands appended at [first, end).
void place_component(std::span<uint8_t> stream, std::size_t first, std::size_t end,
                     const uint8_t placement[PLACEMENT_BYTES]) {
  std::size_t i = first;
  while (i < end) {
    uint8_t command = stream[i];
    std::size_t arguments = static_cast<std::size_t>(curve_command_arguments(command));
    if (i + 1 + arguments > end) break;
    uint8_t* a = &stream[i + 1];
    // Placement bytes 0 and 1 are the x and y offsets, bytes 2 and 3 the x and y percentages.
    auto x = [&](std::size_t k) { a[k] = placed(a[k], placement[0], placement[2]); };
    auto y = [&](std::size_t k) { a[k] = placed(a[k], placement[1], placement[3]); };
    switch (command) {
      case CURVE_HORIZONTAL:
        x(0);
        break;
      case CURVE_VERTICAL:
        y(0);
        break;
      case CURVE_MOVE:
      case CURVE_LINE:
      case CURVE_QUADRATIC:
      case CURVE_CUBIC:
      case CURVE_RECTANGLE:
        for (std::size_t k = 0; k + 1 < arguments; k += 2) x(k), y(k + 1);
        break;
      default:
        // A nested component command keeps its own placement bytes untouched, so the outer offset
        // and percentage don't carry over to what it names.
        break;
    }
    i += 1 + arguments;
  }
}

}  // namespace

int decimation_for(int width, int height) {
  int s = width + height;
  if (s <= 500) return 1;
  if (s <= 1000) return 2;
  if (s <= 1500) return 3;
  return 4;
}

// The stream serves as a work queue: a component's bytes go behind the current end and `length`
// grows, so they are interpreted after everything already queued, not where the component was
// named. Nested components queue up the same way.
int interpret_curve_commands(std::span<uint8_t> stream, std::size_t length, const CurveScale& scale,
                             int decimation, const ComponentSource& components,
                             std::span<uint16_t> points) {
  ContourWriter out(points, std::max(decimation, 1));
  length = std::min(length, stream.size());
  auto px = [&](uint8_t x) { return scaled(x, scale.x_scale, scale.x_unit); };
  auto py = [&](uint8_t y) { return scaled(y, scale.y_scale, scale.y_unit); };
  int components_read = 0;
  std::size_t i = 0;
  while (i < length && !out.too_large()) {
    uint8_t command = stream[i];
    std::size_t arguments = static_cast<std::size_t>(curve_command_arguments(command));
    // A command cut off by the end stops the reading; contours gathered so far are still finished.
    if (i + 1 + arguments > length) break;
    const uint8_t* a = &stream[i + 1];
    i += 1 + arguments;
    PixelPoint now = out.current();
    switch (command) {
      case CURVE_MOVE:
        out.move_to({px(a[0]), py(a[1])});
        break;
      case CURVE_HORIZONTAL:
        // The y comes from the current point, which is already in pixels and must not be scaled
        // again.
        out.point({px(a[0]), now.y});
        break;
      case CURVE_VERTICAL:
        out.point({now.x, py(a[0])});
        break;
      case CURVE_LINE:
        out.point({px(a[0]), py(a[1])});
        break;
      case CURVE_QUADRATIC: {
        const PixelPoint c[2] = {{px(a[0]), py(a[1])}, {px(a[2]), py(a[3])}};
        out.bezier(c);
        break;
      }
      case CURVE_CUBIC: {
        const PixelPoint c[3] = {{px(a[0]), py(a[1])}, {px(a[2]), py(a[3])}, {px(a[4]), py(a[5])}};
        out.bezier(c);
        break;
      }
      case CURVE_RECTANGLE:
        out.rectangle({px(a[0]), py(a[1])}, {px(a[2]), py(a[3])});
        break;
      case CURVE_IGNORED:
        break;
      default: {
        // Without a source, or past the limit, the component is skipped, but its arguments were
        // already stepped over, so reading goes on at the next command.
        if (!components || components_read == MAX_COMPONENTS) break;
        ++components_read;
        // The two extended forms add their fifth argument to a base: 3 after CURVE_COMPONENT_254
        // means 249, after CURVE_COMPONENT_255 it means 505. Their ranges, 246 to 501 and 502 to
        // 757, meet without a gap.
        int number = command < CURVE_COMPONENT_254    ? command - CURVE_FIRST_COMPONENT
                     : command == CURVE_COMPONENT_254 ? COMPONENT254_BASE + a[4]
                                                      : COMPONENT255_BASE + a[4];
        uint8_t placement[PLACEMENT_BYTES] = {a[0], a[1], a[2], a[3]};
        std::size_t n = components(number, stream.subspan(length));
        // The source's count is capped to the room left, so `length` never passes the end of the
        // stream.
        n = std::min(n, stream.size() - length);
        place_component(stream, length, length + n, placement);
        length += n;
        break;
      }
    }
  }
  return out.finish();
}

int interpret_with_retries(std::span<uint8_t> stream, std::size_t length, const CurveScale& scale,
                           int width, int height, const ComponentSource& components,
                           std::span<uint16_t> points) {
  int decimation = decimation_for(width, height);
  int result = OUTLINE_TOO_LARGE;
  // Each attempt restarts from the original `length`; components overwrite only bytes behind it,
  // so the glyph's own commands survive a failed try. For 700 × 500 the decimation starts at 3 and
  // may reach 8.
  for (int attempt = 0; attempt <= DECIMATION_RETRIES; ++attempt) {
    result =
        interpret_curve_commands(stream, length, scale, decimation + attempt, components, points);
    if (result != OUTLINE_TOO_LARGE) return result;
  }
  return result;
}

namespace {

struct VectorFrame {
  int gx = 0, gy = 0;
  int x_unit, y_unit;
};

// Gives the glyph's origin in its own axes, and the units for output width and height. When the
// glyph lies sideways its y runs along the width, so unit 111 swaps 82 and 106 to keep each with
// its glyph axis.
VectorFrame vector_frame(int unit, bool upright) {
  VectorFrame f{0, 0, unit, unit};
  if (unit == 111) {
    f.gx = 23, f.gy = 10;
    f.x_unit = upright ? 82 : 106;
    f.y_unit = upright ? 106 : 82;
  } else if (unit == 115) {
    f.gx = f.gy = 8;
    f.x_unit = f.y_unit = 118;
  }
  return f;
}

int effective_rotation(const OutlinePlacement& p) {
  // Mirroring replaces the requested rotation with 180 and is not combined with it.
  return p.mirror == 1 ? 180 : p.rotation;
}

bool is_upright(int rotation) {
  return rotation == 0 || rotation == 180;
}

PixelPoint oriented(int r, int s, int rotation, const OutlinePlacement& p) {
  // In a 100 × 80 output, (10,20) stays put at 0, becomes (10,60) at 90, (90,60) at 180 and
  // (90,20) at 270. The callers have already swapped the axes for sideways rotations.
  int x = rotation != 0 && rotation != 90 ? p.width - r : r;
  int y = rotation == 90 || rotation == 180 ? p.height - s : s;
  return {x, y};
}

}  // namespace

int transform_vector_points(std::span<const uint16_t> vector_list, int unit,
                            const OutlinePlacement& p, std::span<uint16_t> points) {
  int rotation = effective_rotation(p);
  bool upright = is_upright(rotation);
  VectorFrame f = vector_frame(unit, upright);
  std::span<uint16_t> out = points.first(std::min(points.size(), VECTOR_CONTOUR_WORDS));
  std::size_t pos = 0, i = 0;
  while (i < vector_list.size() && pos + 1 < out.size()) {
    int count = vector_list[i++];
    if (count == 0 || count > 0x7FFF) break;
    std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), vector_list.size() - i);
    // The loop condition guarantees two free words, so the subtraction can't wrap; they are kept
    // for this contour's count and the end mark.
    n = std::min(n, (out.size() - pos - 2) / 2);
    if (n == 0) break;
    out[pos++] = static_cast<uint16_t>(n);
    for (std::size_t k = 0; k < n; ++k) {
      uint16_t word = vector_list[i + k];
      // Each input word packs a point, x in the low byte and y in the high one, as PointListWriter
      // stores it.
      int x = word & 0xFF, y = word >> 8;
      int r = round_div(upright ? x - f.gx : y - f.gy, p.width, f.x_unit) + p.shift_x;
      int s = round_div(upright ? y - f.gy : x - f.gx, p.height, f.y_unit) + p.y_base;
      r = std::min(r, p.width - 1);
      s = std::min(s, p.height - 1);
      PixelPoint q = oriented(r, s, rotation, p);
      out[pos++] = static_cast<uint16_t>(q.x);
      out[pos++] = static_cast<uint16_t>(q.y);
    }
    // Skips the full stored count even when fewer points fitted, so that the next word read isn't
    // a leftover point.
    i += static_cast<std::size_t>(count);
  }
  if (pos < out.size()) out[pos++] = 0;
  return static_cast<int>(pos);
}

void transform_curve_points(std::span<uint16_t> points, const OutlinePlacement& p) {
  int rotation = effective_rotation(p);
  bool upright = is_upright(rotation);
  std::size_t i = 0;
  while (i < points.size()) {
    int16_t count = static_cast<int16_t>(points[i++]);
    if (count == 0) return;
    // A rectangle's count is negative but stands for four corner pairs; other negative counts end
    // the pass.
    int n = count == RECTANGLE_COUNT ? 4 : count;
    if (n < 0) return;
    for (int k = 0; k < n && i + 1 < points.size(); ++k, i += 2) {
      int x = static_cast<int16_t>(points[i]), y = static_cast<int16_t>(points[i + 1]);
      // Curve points are already in pixels, so they are only swapped, shifted and limited to the
      // last column and row before being turned.
      int r = std::min(p.shift_x + (upright ? x : y), p.width - 1);
      int s = std::min(p.y_base + (upright ? y : x), p.height - 1);
      PixelPoint q = oriented(r, s, rotation, p);
      points[i] = static_cast<uint16_t>(q.x);
      points[i + 1] = static_cast<uint16_t>(q.y);
    }
  }
}

}  // namespace font
