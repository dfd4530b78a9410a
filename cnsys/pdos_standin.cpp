// PDOS.COM: our stand-in of the PDOS font service. Interrupt 16h DB00h
// answers "PH" in the caller's buffer; interrupt 10h DB01h lists two fonts
// (a dot font, then the outline font "FOUTLINE") and draws the glyph a
// request record asks for into the record's buffer, in its row length.
#include <iterator>

#include "cnsys/resident.h"

namespace cnsys {
namespace {

constexpr uint16_t PDOS_FIND = 0xDB00, PDOS_CALL = 0xDB01;
constexpr uint16_t FONT_NUMBERS[] = {0x0010, 0x0011};
constexpr const char* FONT_NAMES[] = {"PDOS HZ16", "PDOS FOUTLINE"};
constexpr uint16_t BAD_REQUEST = 0x0001;

class PdosStandIn : public ResidentStandIn {
  void install(pc::Machine& m) override {
    handle_interrupt(m, 0x16, [&m](pc::Regs& r) {
      if (r.ax != PDOS_FIND) return false;
      m.memory().write_string(pc::FarPtr{r.es, r.bx} + 2, "PH", false);
      r.ax = 0;
      return true;
    });
    handle_interrupt(m, 0x10, [this, &m](pc::Regs& r) {
      if (r.ax != PDOS_CALL) return false;
      r.ax = answer(m, r);
      return true;
    });
  }

  uint16_t answer(pc::Machine& m, pc::Regs& r) {
    pc::Memory& memory = m.memory();
    const pc::FarPtr at{r.es, r.bx};
    switch (r.cx) {
      case 0x0001:
        return 0;
      case 0x0101:
        r.dx = static_cast<uint16_t>(std::size(FONT_NUMBERS));
        return 0;
      case 0x0102:
        for (size_t i = 0; i < std::size(FONT_NUMBERS) && i < r.dx; ++i)
          memory.poke16(at + static_cast<int>(2 * i), FONT_NUMBERS[i]);
        return 0;
      case 0x0201:
        for (size_t i = 0; i < std::size(FONT_NUMBERS); ++i)
          if (r.dx == FONT_NUMBERS[i]) {
            memory.write_string(at + 6, FONT_NAMES[i]);
            return 0;
          }
        return BAD_REQUEST;
      case 0x0301:
        return draw(m, at);
      default:
        return BAD_REQUEST;
    }
  }

  // Record fields: +2 character, +4/+6 size, +10 buffer size, +12/+14 the
  // buffer, +32 the row length in pixels.
  uint16_t draw(pc::Machine& m, pc::FarPtr record) {
    pc::Memory& memory = m.memory();
    const uint16_t code = memory.peek16(record + 2);
    const int w = memory.peek16(record + 4), h = memory.peek16(record + 6);
    const int size = memory.peek16(record + 10);
    const pc::FarPtr out{memory.peek16(record + 14), memory.peek16(record + 12)};
    const int row_bytes = memory.peek16(record + 32) / 8;
    if (w > STANDIN_SIZE_LIMIT || h > STANDIN_SIZE_LIMIT || row_bytes * 8 < w ||
        row_bytes * h > size || !font_.render(code, w, h, rows_))
      return BAD_REQUEST;
    const int glyph_row_bytes = (w + 7) / 8;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < glyph_row_bytes; ++x)
        memory.poke8(out + (y * row_bytes + x),
                     rows_[static_cast<size_t>(y * glyph_row_bytes + x)]);
    return 0;
  }
};

}  // namespace

void register_pdos(pc::ProgramRegistry& registry) {
  registry.add(pc::ProgramInfo{"PDOS.COM", "stand-in PDOS font service (interrupts 10h, 16h)",
                               [] { return std::make_unique<PdosStandIn>(); }});
}

}  // namespace cnsys
