// Chaoxiang: found by its "\CXDOS" beside the interrupt 7Dh handler; a glyph
// comes in horizontal bands of at most 1152 bytes through interrupt 7Dh.
#include <algorithm>
#include <vector>

#include "font/systems/system_call.h"

#include "pc/machine/machine.h"

namespace font {
namespace {

constexpr uint8_t CHAOXIANG_INTERRUPT = 0x7D;
constexpr int BAND_BYTES = 1152;
constexpr int MAX_BAND_ROWS = 2048;

// Exchanges typefaces in pairs: 2 with 3, 5 with 12, 6 with 11 and 7 with 10.
int chaoxiang_face(int typeface) {
  switch (typeface) {
    case 2:
      return 3;
    case 3:
      return 2;
    case 5:
      return 12;
    case 12:
      return 5;
    case 6:
      return 11;
    case 11:
      return 6;
    case 7:
      return 10;
    case 10:
      return 7;
    default:
      return typeface;
  }
}

}  // namespace

int probe_chaoxiang(ServiceState& state) {
  return resident_signature(state, CHAOXIANG_INTERRUPT, "\\CXDOS", 6, 0x5C) ? 1 : SYSTEM_NO_ANSWER;
}

std::optional<DotGlyph> read_chaoxiang_glyph(ServiceState& state,
                                             fontproto::FontRequestBlock& block) {
  const int w = clamp_size(block.get(fontproto::field::WIDTH));
  const int h = clamp_size(block.get(fontproto::field::HEIGHT));
  if (w == 0 || h == 0) return std::nullopt;
  const int band = std::max(1, BAND_BYTES / ((w + 7) / 8));
  std::vector<uint8_t> rows;  // as delivered, band after band
  int delivered_width = -1;
  int row_count = 0;
  for (int first = 0; first < h; first += band) {
    pc::Regs r;
    r.ax = static_cast<uint16_t>(w);
    r.bx = static_cast<uint16_t>(chaoxiang_face(block.get(fontproto::field::TYPEFACE)));
    r.cx = static_cast<uint16_t>(h);
    r.dx = block.get(fontproto::field::CHAR_CODE);
    r.si = static_cast<uint16_t>(first);
    r.di = static_cast<uint16_t>(first + band);
    r.bp = 0;
    system_interrupt(state, CHAOXIANG_INTERRUPT, r);
    const int width = r.ax;
    const int count = r.cx;
    if (count < 1 || count > MAX_BAND_ROWS || width < 1 || width > SYSTEM_SIZE_LIMIT)
      return std::nullopt;
    if (delivered_width >= 0 && width != delivered_width) return std::nullopt;
    delivered_width = width;
    const int row_bytes = (width + 7) / 8;
    const size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(row_bytes);
    if (rows.size() + bytes > state.work_area.size()) return std::nullopt;
    const pc::FarPtr data{r.bx, r.dx};
    for (size_t i = 0; i < bytes; ++i)
      rows.push_back(state.machine->memory().peek8(data + static_cast<int>(i)));
    row_count += count;
  }
  const int width = delivered_width;
  const int height = width != w ? w : h;
  const int row_bytes = (width + 7) / 8;
  const int shown_rows = std::min(height, row_count);
  const int stride = glyph_stride(width, height);
  std::fill(state.work_area.begin(), state.work_area.end(), 0);
  if (static_cast<size_t>(std::max(height, stride * 8)) * static_cast<size_t>(stride) >
      state.work_area.size())
    return std::nullopt;
  for (int y = 0; y < shown_rows; ++y)
    for (int x = 0; x < row_bytes; ++x)
      state.work_area[static_cast<size_t>(y * stride + x)] =
          rows[static_cast<size_t>(y * row_bytes + x)];
  return horizontal_glyph(width, height);
}

}  // namespace font
