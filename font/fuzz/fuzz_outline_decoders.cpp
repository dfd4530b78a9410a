// Any bytes as the data of a vector, UCDOS or WPS glyph: decoded,
// interpreted with components taken from the same bytes, placed and filled
// by every method. Nothing may be written outside the bitmap, and every
// loop must end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "font/outline/contours.h"
#include "font/outline/decoders.h"
#include "font/outline/fill.h"

namespace {

constexpr std::size_t GUARD = 64;
constexpr uint8_t GUARD_BYTE = 0xA5;

// Runs the five fill methods one after another over the same two planes, so a later method meets
// what the earlier ones left behind. Both buffers end in GUARD bytes of 0xA5, compared once after
// the last method, so a write just past either plane aborts the run.
void fill_all_methods(std::span<const uint16_t> contours, int stride, int rows, int band_first) {
  std::vector<uint8_t> out(static_cast<std::size_t>(stride * rows) + GUARD, GUARD_BYTE);
  std::vector<uint8_t> work(static_cast<std::size_t>(stride * rows) + GUARD, GUARD_BYTE);
  // Just the bitmap part of out is cleared; work keeps 0xA5 throughout, so a fill that counts on a
  // zeroed work plane starts from set bits here.
  std::fill_n(out.begin(), stride * rows, 0);
  font::BitPlane o{out.data(), stride, rows}, w{work.data(), stride, rows};
  static font::CrossingStack stack;
  for (int method = 0; method <= 4; ++method) {
    font::FillPlan plan{method, method == 2 && band_first % 2 == 1, method >= 3 ? band_first : 0};
    font::fill_contours(contours, plan, o, w, stack);
  }
  for (std::size_t i = static_cast<std::size_t>(stride * rows); i < out.size(); ++i)
    if (out[i] != GUARD_BYTE || work[i] != GUARD_BYTE) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  int kind = data[0] % 3;
  int width = 1 + data[1] * 2;  // 1 .. 511
  int height = 1 + data[2] * 2;
  int unit = 1 + data[3];
  std::span<const uint8_t> glyph(data + 4, size - 4);
  std::vector<uint16_t> points(font::POINTS_AREA_WORDS);
  // One byte serves several fields: data[1] gives the width and, by its low two bits, a turn of 0,
  // 90, 180 or 270. The signed data[3] / 8 runs from -16 to 15, and data[2] >> 5 from 0 to 7.
  font::OutlinePlacement place{
      width,       height, (data[1] & 3) * 90, data[2] & 1, static_cast<int8_t>(data[3]) / 8,
      data[2] >> 5};
  int stride = (width + 7) / 8;
  // The placement still uses the full height, up to 511, so contours can reach below a bitmap of
  // at most 200 rows and the fills have to clip them.
  int rows = std::min(height, 200);

  if (kind == 0) {
    std::vector<uint16_t> list(2048);
    font::DecodeResult r = font::decode_vector_strokes(glyph, list);
    if (r.written > list.size()) std::abort();
    font::transform_vector_points(std::span<const uint16_t>(list.data(), r.written), unit, place,
                                  points);
    fill_all_methods(points, stride, rows, data[3]);
    return 0;
  }
  std::vector<uint8_t> stream(8192);
  font::DecodeResult r =
      kind == 1 ? font::decode_ucdos_curve(glyph, stream) : font::decode_wps_curve(glyph, stream);
  if (r.written > stream.size()) std::abort();
  // Component n: the WPS decoding of the input from byte n on.
  font::ComponentSource components = [&](int n, std::span<uint8_t> out) -> std::size_t {
    std::size_t from = static_cast<std::size_t>(n) % glyph.size();
    return font::decode_wps_curve(glyph.subspan(from), out).written;
  };
  int words = font::interpret_with_retries(stream, r.written, {width, unit, height, unit}, width,
                                           height, components, points);
  if (words > static_cast<int>(font::CURVE_CONTOUR_WORDS)) std::abort();
  // Zero or a negative count means there are no contours to place or fill.
  if (words <= 0) return 0;
  font::transform_curve_points(points, place);
  fill_all_methods(points, stride, rows, data[3]);
  return 0;
}
