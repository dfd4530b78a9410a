// The outline glyph encodings, decoded from the bytes of one glyph:
// vector strokes into a vector point list, and the UCDOS and WPS nibble
// streams into the curve command stream that every curve glyph becomes.
// Pure functions: the input is whatever the file held, the output is
// bounded by the span it is given.
#pragma once

#include <cstdint>
#include <span>

namespace font {

// Curve command bytes.
enum CurveCommand : uint8_t {
  CURVE_MOVE = 0,        // x y
  CURVE_HORIZONTAL = 1,  // x
  CURVE_VERTICAL = 2,    // y
  CURVE_LINE = 3,        // x y
  CURVE_QUADRATIC = 4,   // control, end
  CURVE_CUBIC = 5,       // two controls, end
  CURVE_RECTANGLE = 6,   // two corners
  CURVE_IGNORED = 7,     // a b
  CURVE_FIRST_COMPONENT = 8,
  CURVE_COMPONENT_254 = 254,  // four placement bytes, then n: component 246 + n
  CURVE_COMPONENT_255 = 255,  // four placement bytes, then n: component 502 + n
};

// The argument bytes that follow a command byte.
constexpr int curve_command_arguments(uint8_t command) {
  constexpr int ARGUMENTS[8] = {2, 1, 1, 2, 4, 6, 4, 2};
  if (command < CURVE_FIRST_COMPONENT) return ARGUMENTS[command];
  return command >= CURVE_COMPONENT_254 ? 5 : 4;
}

// Results of the decoders: the bytes (or words) written. A decoder stops
// when its output is full; `complete` says whether the input ended first.
struct DecodeResult {
  std::size_t written = 0;
  bool complete = true;
};

// Vector strokes into a vector point list: per contour a count word, then
// one word per point (x low byte, y high byte), ended by a 0 count.
DecodeResult decode_vector_strokes(std::span<const uint8_t> strokes, std::span<uint16_t> points);

// A UCDOS curve glyph (nibbles, low half of a byte first) into curve commands.
DecodeResult decode_ucdos_curve(std::span<const uint8_t> data, std::span<uint8_t> commands);

// A WPS curve glyph (opcode nibbles, high half first) into curve commands.
DecodeResult decode_wps_curve(std::span<const uint8_t> data, std::span<uint8_t> commands);

}  // namespace font
