/*
 * Turns a glyph's place in a file into decoded outline data for the readers. Encoded bytes are
 * read into the shared work.data, unscrambled there when asked, and decoded into a command stream
 * or the vector list. Because that buffer is reused, fetching a component overwrites the encoded
 * bytes of the glyph read before it.
 */
#include "font/outline/reader_support.h"

#include <algorithm>
#include <array>
#include <utility>

#include "font/outline/decoders.h"
#include "font/outline/font_data_layout.h"

namespace font {

OutlineLayout fill_box_layout(const OutlineBox& box, int unit) {
  int w = box.width, h = box.height;
  // A quarter turn lays the glyph's x axis along the box's height: a 64 by 32 box scales x to 32
  // and y to 64, while layout.width stays 64.
  if (box.rotation == 90 || box.rotation == 270) std::swap(w, h);
  OutlineLayout layout;
  layout.scale = CurveScale{w, unit, h, unit};
  layout.width = box.width;
  layout.shift_x = box.shift_x;
  return layout;
}

std::optional<std::span<uint8_t>> read_glyph_data(FontFile& file, OutlineWork& work,
                                                  const GlyphData& where, std::size_t limit) {
  std::size_t n = std::min<std::size_t>({where.length, limit, work.data.size()});
  std::span<uint8_t> data(work.data.data(), n);
  std::size_t got = file.read_at(where.offset, data);
  if (got == 0) return std::nullopt;
  // A short read yields just the bytes received; only zero bytes count as failure.
  return data.first(got);
}

void unscramble(std::span<uint8_t> bytes) {
  for (uint8_t& b : bytes) b ^= FONT_DATA_MASK;
}

std::size_t decode_wps_glyph(FontFile& file, OutlineWork& work, const GlyphData& where,
                             std::span<uint8_t> out, bool scrambled) {
  std::optional<std::span<uint8_t>> data = read_glyph_data(file, work, where, MAX_GLYPH_BYTES);
  if (!data) return 0;
  if (scrambled) unscramble(*data);
  return decode_wps_curve(*data, out).written;
}

namespace {

std::size_t font_data_component(FontFile& font_data, OutlineWork& work, int n,
                                std::span<uint8_t> out) {
  if (n < 0) return 0;
  std::array<uint8_t, 6> e{};
  uint32_t position = DAT_COMPONENT_ENTRIES + 3 * static_cast<uint32_t>(n);
  if (font_data.read_at(position, e) < 6) return 0;
  unscramble(e);
  // The six bytes hold this entry and the next; offsets 500 and 620 give a length of 120.
  uint32_t here = le16(e.data()), next = le16(e.data() + 3);
  if (next <= here || next - here > MAX_GLYPH_BYTES) return 0;
  GlyphData where{DAT_SINGLE_BYTE_OUTLINES + here, next - here};
  return decode_wps_glyph(font_data, work, where, out, true);
}

}  // namespace

ComponentSource font_data_components(FontFile* font_data, OutlineWork& work) {
  // The closure keeps the file pointer and a reference to work, so both must outlive it.
  return [font_data, &work](int n, std::span<uint8_t> out) -> std::size_t {
    if (!font_data) return 0;
    return font_data_component(*font_data, work, n, out);
  };
}

int load_vector_points(OutlineWork& work, std::span<const uint8_t> data, bool point_list) {
  if (point_list) {
    // One slot is held back for the closing 0. An odd last byte is dropped: 7 bytes give 3 words
    // and a result of 4.
    std::size_t words = std::min(data.size() / 2, work.vector_list.size() - 1);
    for (std::size_t i = 0; i < words; ++i)
      work.vector_list[i] = static_cast<uint16_t>(le16(&data[2 * i]));
    work.vector_list[words] = 0;
    return static_cast<int>(words + 1);
  }
  DecodeResult r = decode_vector_strokes(data, work.vector_list);
  return r.written > 1 ? static_cast<int>(r.written) : OUTLINE_BAD_DATA;
}

}  // namespace font
