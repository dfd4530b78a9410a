// From decoded glyph data to the contour list the fill reads: interpreting
// a curve command stream (with its components, rectangles and flattened
// Bézier segments) into contours, and placing the points of a vector or a
// curve glyph into the output's pixels (`transform_outline`).
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "font/outline/outline_errors.h"

namespace font {

// The points area: the contour list, and what the raw output copies.
constexpr std::size_t POINTS_AREA_WORDS = 1600;
constexpr std::size_t RAW_OUTPUT_BYTES = 3200;
// Room a curve glyph's contours may take, and a vector glyph's.
constexpr std::size_t CURVE_CONTOUR_WORDS = 1488;
constexpr std::size_t VECTOR_CONTOUR_WORDS = 998;
// The first word of the points area while it holds an untransformed
// vector glyph.
constexpr uint16_t VECTOR_MARK = 0x8B40;
constexpr int16_t RECTANGLE_COUNT = -4;

// How curve coordinates become output pixels: x × x_scale / x_unit and
// y × y_scale / y_unit, rounded half up.
struct CurveScale {
  int x_scale = 0;
  int x_unit = 1;
  int y_scale = 0;
  int y_unit = 1;
};

// Every how many flattened points one is kept, by the glyph's size.
int decimation_for(int width, int height);
constexpr int DECIMATION_RETRIES = 5;

// A component's command stream, written into `out`; the bytes written, 0
// when there is no such component.
using ComponentSource = std::function<std::size_t(int number, std::span<uint8_t> out)>;

// Interprets the first `length` bytes of `stream` into contours in
// `points` (at most CURVE_CONTOUR_WORDS words). Components are appended to
// the stream behind `length`, so `stream` is their room. The words written,
// or OUTLINE_TOO_LARGE.
int interpret_curve_commands(std::span<uint8_t> stream, std::size_t length, const CurveScale& scale,
                             int decimation, const ComponentSource& components,
                             std::span<uint16_t> points);

// The same, retried with coarser flattening while the contours do not fit.
int interpret_with_retries(std::span<uint8_t> stream, std::size_t length, const CurveScale& scale,
                           int width, int height, const ComponentSource& components,
                           std::span<uint16_t> points);

// Where the glyph goes in the output, from the request.
struct OutlinePlacement {
  int width = 0;
  int height = 0;
  int rotation = 0;
  int mirror = 0;
  int shift_x = 0;
  int y_base = 0;
};

// Vector point list (unit `unit`) into a contour list of output pixels:
// the words written (at most VECTOR_CONTOUR_WORDS).
int transform_vector_points(std::span<const uint16_t> vector_list, int unit,
                            const OutlinePlacement& placement, std::span<uint16_t> points);
// Curve contours (already in pixels) placed in the output, in place.
void transform_curve_points(std::span<uint16_t> points, const OutlinePlacement& placement);

}  // namespace font
