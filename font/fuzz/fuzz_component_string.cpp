// A component string as a client may send it: any 160 bytes read as
// parameters at every position, and the stroke-joining cut with any row
// and column range, test and limit on any small bitmap. Nothing is read or
// written outside the text or the bitmap (the sanitizers watch the exact
// buffers), and the cut changes no pixel outside its ranges.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "font/detail/string_glyph.h"

namespace {

constexpr std::size_t HEADER = 8;
constexpr char LETTERS[] = "WHLRUDXY";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < HEADER) return 0;
  // The text: what follows the header, cut to the buffer, always ended.
  std::vector<uint8_t> text(data + HEADER, data + std::min(size, HEADER + 159));
  text.push_back(0);
  for (std::size_t at = 0; at < text.size(); ++at)
    for (char letter : LETTERS) {
      if (letter == 0) break;
      int v = font::read_component_parameter(text, at, letter);
      if (v < -64 || v > 64) std::abort();
    }

  // The bitmap: 1 to 8 bytes a row, 1 to 64 rows, from the text's bytes.
  int stride = 1 + data[0] % 8;
  int rows = 1 + data[1] % 64;
  std::vector<uint8_t> bits(static_cast<std::size_t>(stride * rows));
  for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = text[i % text.size()];
  const std::vector<uint8_t> before = bits;
  font::CutBitmap bitmap{bits, stride, rows};
  int r0 = static_cast<int8_t>(data[2]) % 80;
  int r1 = static_cast<int8_t>(data[3]) % 80;
  int c0 = static_cast<int8_t>(data[4]) % 80;
  int c1 = static_cast<int8_t>(data[5]) % 80;
  auto test = static_cast<font::CutTest>(data[6] % 4);
  int limit = static_cast<int8_t>(data[7]);
  font::cut_joined_strokes(bitmap, r0, r1, c0, c1, test, limit);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < 8 * stride; ++c) {
      std::size_t i = static_cast<std::size_t>(r * stride + c / 8);
      uint8_t bit = static_cast<uint8_t>(0x80 >> (c % 8));
      bool inside = r >= r0 && r < r1 && c >= c0 && c < c1;
      // Only set pixels inside the ranges may go, and none may appear.
      if ((bits[i] & bit) && !(before[i] & bit)) std::abort();
      if (!inside && (bits[i] & bit) != (before[i] & bit)) std::abort();
    }
  return 0;
}
