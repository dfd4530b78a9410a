// place_glyph with any request block in a machine's memory: the glyph is
// written inside the client's bitmap (its rows as the block describes
// them) or not at all, never anywhere else, and never wrapped round the
// end of memory or a segment.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "font/detail/placement.h"
#include "font/detail/service_state.h"
#include "fontproto/font_request.h"
#include "pc/machine/machine.h"
#include "tests/harness/harness.h"

namespace {

namespace field = fontproto::field;

constexpr std::size_t PARAMETERS = 24;
constexpr pc::FarPtr BLOCK{0x0500, 0};
constexpr uint32_t BIOS_DATA = 0x400;
constexpr uint32_t BIOS_DATA_SIZE = 0x100;

uint16_t word(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

pc::Machine& machine() {
  static qivo_test::TestMachine tm;
  return tm.machine();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < PARAMETERS) return 0;
  pc::Machine& m = machine();
  pc::Memory& memory = m.memory();
  font::ServiceState state;
  state.machine = &m;

  fontproto::FontRequestBlock block(memory, BLOCK);
  block.set(field::OUT_SEGMENT, word(data));
  block.set(field::OUT_OFFSET, word(data + 2));
  block.set(field::OUT_ROW_BYTES, data[4]);
  block.set(field::OUT_ROWS, word(data + 5) % 700);
  block.set(field::WIDTH, word(data + 7) % 700);
  block.set(field::HEIGHT, word(data + 9) % 700);
  block.set(field::ROTATION, static_cast<uint16_t>(data[11] % 4 * 90));
  block.set(field::MIRROR, data[12] % 3);
  block.set(field::SMOOTH, data[13] & 1);
  block.set(field::DRAW_KEY, fontproto::DRAW_KEY_VALUE);
  font::DotGlyph glyph;
  glyph.row_bytes = 1 + data[14] % 6;
  glyph.width = 1 + data[15] % (8 * glyph.row_bytes);
  glyph.height = 1 + data[16] % 48;
  glyph.orientation =
      data[17] & 1 ? font::GlyphOrientation::vertical : font::GlyphOrientation::horizontal;
  if (glyph.orientation == font::GlyphOrientation::vertical) {
    // As the readers give them: by columns, square or 36 x 40 with 4 dropped.
    glyph.height = glyph.width = 8 * glyph.row_bytes;
    if (data[17] & 2 && glyph.row_bytes == 5) {
      glyph.width = 36;
      glyph.height = 40;
      glyph.dropped_rows = 4;
    }
  }
  std::size_t glyph_bytes = std::min<std::size_t>(size - PARAMETERS, font::MAX_DOT_GLYPH_BYTES);
  std::copy_n(data + PARAMETERS, glyph_bytes, state.work_area.begin());

  // Everything but the block and the bitmap stays as it was. The bitmap is
  // taken as the block describes it before the call: it may cover the
  // block itself.
  static std::vector<uint8_t> before(pc::Memory::SIZE);
  std::memcpy(before.data(), memory.linear(0), before.size());
  uint32_t start = std::min<uint32_t>(block.out_bitmap().linear(), pc::Memory::SIZE);
  uint32_t rows = std::min(block.get(field::HEIGHT), block.get(field::OUT_ROWS));
  uint32_t end =
      std::min<uint32_t>(start + rows * block.get(field::OUT_ROW_BYTES), pc::Memory::SIZE);
  font::place_glyph(state, block, glyph);
  std::memcpy(before.data() + BLOCK.linear(), memory.linear(BLOCK.linear()),
              fontproto::FONT_REQUEST_BLOCK_SIZE);
  // Reading a bitmap laid over the BIOS data area brings its clock and key
  // fields up to date: the machine's doing, not a write of the service.
  std::memcpy(before.data() + BIOS_DATA, memory.linear(BIOS_DATA), BIOS_DATA_SIZE);
  if (std::memcmp(before.data(), memory.linear(0), start) != 0) std::abort();
  if (std::memcmp(before.data() + end, memory.linear(end), pc::Memory::SIZE - end) != 0)
    std::abort();
  // What was drawn is cleared for the next input.
  std::memcpy(memory.linear(0), before.data(), before.size());
  return 0;
}
