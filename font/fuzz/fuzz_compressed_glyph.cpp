// The compressed glyph code: any code table and bit stream fill at most
// the glyph, and stop.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "font/dot/dot_layout.h"
#include "font/dot/dot_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1 + 256) return 0;
  int size_class = data[0] % 5;
  std::array<uint8_t, 256> table{};
  for (std::size_t i = 0; i < 256; ++i) table[i] = data[1 + i];
  std::span<const uint8_t> input(data + 257,
                                 std::min<std::size_t>(size - 257, font::MAX_COMPRESSED_BYTES));
  std::vector<uint8_t> out(static_cast<std::size_t>(font::glyph_bytes(size_class)));
  std::size_t written = font::decode_compressed_glyph(input, table, out);
  if (written > out.size()) __builtin_trap();
  return 0;
}
