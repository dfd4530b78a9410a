// Random contour lists (self-intersecting, degenerate, far outside the
// bitmap, rectangles, counts that run past the end) filled by every
// method into a band of a bitmap: nothing is written outside it, the
// pending-crossing stack never overflows, every loop ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "font/outline/fill.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  int stride = 1 + data[0] % 80;
  int rows = 1 + data[1] % 200;
  int method = data[2] % 5;
  int band_first = static_cast<int8_t>(data[3]) * 4;
  std::vector<uint16_t> words;
  for (std::size_t i = 4; i + 1 < size; i += 2) {
    uint16_t w = static_cast<uint16_t>(data[i] | data[i + 1] << 8);
    // Keep most coordinates near the bitmap so the fills have work to do.
    words.push_back(static_cast<int16_t>(w) > 1000 ? static_cast<uint16_t>(w % 700) : w);
  }
  constexpr std::size_t GUARD = 64;
  constexpr uint8_t GUARD_BYTE = 0x5A;
  std::size_t bytes = static_cast<std::size_t>(stride * rows);
  std::vector<uint8_t> out(bytes + GUARD, GUARD_BYTE), work(bytes + GUARD, GUARD_BYTE);
  std::fill_n(out.begin(), bytes, 0);
  font::BitPlane o{out.data(), stride, rows}, w{work.data(), stride, rows};
  static font::CrossingStack stack;
  font::FillPlan plan{method, (data[2] & 0x80) != 0, band_first};
  int result = font::fill_contours(words, plan, o, w, stack);
  if (result != font::FILL_DONE && result != font::FILL_TOO_COMPLEX) std::abort();
  if (stack.size > font::CLOSED_FLOW_STACK_ENTRIES) std::abort();
  font::flip_rows(o, data[0]);
  for (std::size_t i = bytes; i < out.size(); ++i)
    if (out[i] != GUARD_BYTE || work[i] != GUARD_BYTE) std::abort();
  return 0;
}
