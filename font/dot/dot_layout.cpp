/*
 * Turns character codes into file positions, reads glyph bytes there, and can bring them from
 * strips into rows or out of the compressed code. The read and the decoder fill a buffer from its
 * start; the reordering then works on such a buffer in place, with a scratch copy. No state is
 * kept between calls.
 */
#include "font/dot/dot_layout.h"

#include <algorithm>

namespace font {

int16_t gb_index(int lead, int trail) {
  int row = lead - GB_FIRST_BYTE;
  int column = trail - GB_FIRST_BYTE;
  // 0xB0 0xA1 gives 15 x 94 + 0 = 1410.
  return static_cast<int16_t>(static_cast<int16_t>(row * GB_ROW_LENGTH) + column);
}

void read_plain_glyph(FontFile& file, int64_t offset, std::span<uint8_t> glyph) {
  std::fill(glyph.begin(), glyph.end(), uint8_t{0});
  // Without this test the cast below would wrap a negative offset to some large position in the
  // file.
  if (offset < 0 || offset > UINT32_MAX) return;
  file.read_at(static_cast<uint32_t>(offset), glyph);
}

void strips_to_rows(std::span<uint8_t> glyph, int row_bytes, int height, std::span<uint8_t> copy) {
  std::size_t size = static_cast<std::size_t>(row_bytes) * height;
  // The loop writes all over the glyph, so without the copy it would overwrite bytes it still has
  // to read.
  std::copy_n(glyph.begin(), size, copy.begin());
  for (int i = 0; i < height; ++i) {
    for (int j = 0; j < row_bytes; ++j)
      glyph[static_cast<std::size_t>(i * row_bytes + j)] =
          copy[static_cast<std::size_t>(j * height + i)];
  }
}

namespace {

class BitReader {
 public:
  explicit BitReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool has(std::size_t bits) const { return position_ + bits <= bytes_.size() * 8; }
  unsigned take(int bits) {
    unsigned v = 0;
    for (int i = 0; i < bits; ++i, ++position_) {
      uint8_t byte = bytes_[position_ / 8];
      v = v << 1 | ((byte >> (7 - position_ % 8)) & 1u);
    }
    return v;
  }

 private:
  std::span<const uint8_t> bytes_;
  std::size_t position_ = 0;
};

}  // namespace

std::size_t decode_compressed_glyph(std::span<const uint8_t> input,
                                    const std::array<uint8_t, 256>& code_table,
                                    std::span<uint8_t> out) {
  BitReader bits(input);
  uint8_t previous = 0;
  std::size_t written = 0;
  while (written < out.size() && bits.has(1)) {
    if (bits.take(1) == 0) {
      out[written++] = previous;
      continue;
    }
    if (!bits.has(3)) break;
    int width = static_cast<int>(bits.take(3)) + 1;
    if (!bits.has(static_cast<std::size_t>(width))) break;
    // The width is at most 8 bits, so the value stays within the table's 256 entries. The bits 1
    // 010 101 have width 3 and pick entry 5.
    previous = code_table[bits.take(width)];
    out[written++] = previous;
  }
  return written;
}

}  // namespace font
