// The service's rounding division: a × b / c rounded half away from zero,
// with the product in 32 bits and the half divisor truncated.
#pragma once

#include <cstdint>
#include <cstdlib>

namespace font {

constexpr int32_t round_div(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return 0;
  int32_t product = a * b;
  int32_t half = (c < 0 ? -c : c) / 2;
  return (product >= 0 ? product + half : product - half) / c;
}

}  // namespace font
