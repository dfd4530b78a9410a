// Encoders of the outline formats the service reads: the curve command
// stream of a glyph, the WPS and UCDOS nibble streams made from it, and the
// vector stroke bytes of its flattened contours.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tools/outline/outline_source.h"

namespace outline_build {

using Bytes = std::vector<uint8_t>;

// The glyph as curve commands with byte coordinates (each contour a move,
// then its segments back to its start).
Bytes curve_commands(const Glyph& glyph);
// WPS opcodes: each command's byte as an opcode nibble, its arguments as
// nibble pairs, high half first.
Bytes wps_nibbles(std::span<const uint8_t> commands);
// UCDOS nibbles, low half of each byte first, with the relative forms
// wherever a step is small enough.
Bytes ucdos_nibbles(std::span<const uint8_t> commands);

// The contours flattened to polygons of integer points within 0-limit
// (127 for strokes, whose starts have seven bits; 255 for point lists).
using Polygon = std::vector<std::pair<int, int>>;
std::vector<Polygon> flatten(const Glyph& glyph, double tolerance, int limit = 127);
// The glyph with fewer segments: curves that stray less than `tolerance`
// units from their chord become lines, and runs of lines lose the points
// that lie within `tolerance` of the line that replaces them.
Glyph simplified(const Glyph& glyph, double tolerance);

// Vector stroke bytes of polygons.
Bytes vector_strokes(const std::vector<Polygon>& polygons);
// A vector point list (count word, point words, 0) as little-endian bytes.
Bytes vector_point_list(const std::vector<Polygon>& polygons);

}  // namespace outline_build
