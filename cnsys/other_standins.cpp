// Our stand-ins of the Legend, Chaoxiang and China Dragon font services,
// each answering the calls the font service makes, from the same library.
#include <algorithm>

#include "cnsys/resident.h"

namespace cnsys {
namespace {

constexpr int FIXED_24 = 24;

// LEGEND.COM: "LXPC-DEV" beside its interrupt 66h handler; BL 19h a glyph of
// CX x DX pixels in rows at ES:DI, BL 14h a 24 x 24 one in columns.
class LegendStandIn : public ResidentStandIn {
  std::string_view signature() const override { return SIGNATURE; }
  void install(pc::Machine& m) override {
    handle_interrupt(m, 0x66, [this, &m](pc::Regs& r) {
      if (r.bl() == 0x19) {
        r.carry = !font_.render(r.ax, r.cx, r.dx, rows_) || r.cx > STANDIN_SIZE_LIMIT ||
                  r.dx > STANDIN_SIZE_LIMIT;
        if (!r.carry)
          for (size_t i = 0; i < rows_.size(); ++i)
            m.memory().poke8(pc::FarPtr{r.es, r.di} + static_cast<int>(i), rows_[i]);
        return true;
      }
      if (r.bl() != 0x14) return false;
      r.carry = !font_.render(r.ax, FIXED_24, FIXED_24, rows_);
      if (r.carry) return true;
      // Column by column, three bytes a column, the top pixel first.
      for (int x = 0; x < FIXED_24; ++x)
        for (int y = 0; y < FIXED_24; ++y)
          if (rows_[static_cast<size_t>(y * 3 + x / 8)] & (0x80 >> (x % 8))) {
            const pc::FarPtr at = pc::FarPtr{r.es, r.di} + (x * 3 + y / 8);
            m.memory().poke8(at, static_cast<uint8_t>(m.memory().peek8(at) | (0x80 >> (y % 8))));
          }
      return true;
    });
  }
  // The byte 24 places after the start of the signature names the interrupt.
  static constexpr std::string_view SIGNATURE = "LXPC-DEV  QIVO stand-in \x66";
};

// CXDOS.COM: "\CXDOS\" beside its interrupt 7Dh handler; rows SI to DI of
// the glyph of DX at AX x CX pixels in BX:DX, AX the width, CX the rows.
class ChaoxiangStandIn : public ResidentStandIn {
  std::string_view signature() const override { return "C:\\CXDOS\\CXDOS.COM"; }
  void install(pc::Machine& m) override {
    handle_interrupt(m, 0x7D, [this, &m](pc::Regs& r) {
      const int w = r.ax, h = r.cx, first = r.si, end = std::min<int>(r.di, r.cx);
      if (first >= end || !glyph_into_block(m, r.dx, w, h)) {
        r.cx = 0;
        return true;
      }
      const int row_bytes = (w + 7) / 8;
      r.ax = static_cast<uint16_t>(w);
      r.cx = static_cast<uint16_t>(end - first);
      r.bx = block_at(0).segment;
      r.dx = static_cast<uint16_t>(GLYPH_OFFSET + first * row_bytes);
      return true;
    });
  }
};

// CDRAGON.COM: version 4 on interrupt 10h 95FDh; interrupt 16h 80h a 16 x 16
// (left bytes, then right bytes) or 24 x 24 glyph (columns) at ES:BX, A0h a
// glyph of DI x SI pixels in rows at DS:SI.
class ChinaDragonStandIn : public ResidentStandIn {
  static constexpr uint8_t VERSION = 4;
  void install(pc::Machine& m) override {
    handle_interrupt(m, 0x10, [](pc::Regs& r) {
      if (r.ax != 0x95FD) return false;
      r.ax = pc::Regs::word(VERSION, 0);
      return true;
    });
    handle_interrupt(m, 0x16, [this, &m](pc::Regs& r) {
      if (r.ah() == 0xA0) {
        r.carry = !glyph_into_block(m, r.dx, r.di, r.si);
        if (!r.carry) {
          r.ds = block_at(0).segment;
          r.si = GLYPH_OFFSET;
        }
        return true;
      }
      if (r.ah() != 0x80) return false;
      const pc::FarPtr out{r.es, r.bx};
      if (r.di + r.si <= 36) {
        r.carry = !font_.render(r.dx, 16, 16, rows_);
        if (!r.carry)
          for (int y = 0; y < 16; ++y) {
            m.memory().poke8(out + y, rows_[static_cast<size_t>(2 * y)]);
            m.memory().poke8(out + 16 + y, rows_[static_cast<size_t>(2 * y + 1)]);
          }
        return true;
      }
      r.carry = !font_.render(r.dx, FIXED_24, FIXED_24, rows_);
      if (r.carry) return true;
      for (int i = 0; i < 72; ++i) m.memory().poke8(out + i, 0);
      for (int x = 0; x < FIXED_24; ++x)
        for (int y = 0; y < FIXED_24; ++y)
          if (rows_[static_cast<size_t>(y * 3 + x / 8)] & (0x80 >> (x % 8))) {
            const pc::FarPtr at = out + (x * 3 + y / 8);
            m.memory().poke8(at, static_cast<uint8_t>(m.memory().peek8(at) | (0x80 >> (y % 8))));
          }
      return true;
    });
  }
};

}  // namespace

void register_tianhui(pc::ProgramRegistry& registry) {
  registry.add(pc::ProgramInfo{"TIANHUI.COM", "stand-in Tianhui font service (interrupt 10h)",
                               make_tianhui_standin});
}
void register_legend(pc::ProgramRegistry& registry) {
  registry.add(pc::ProgramInfo{"LEGEND.COM", "stand-in Legend font service (interrupt 66h)",
                               [] { return std::make_unique<LegendStandIn>(); }});
}
void register_chaoxiang(pc::ProgramRegistry& registry) {
  registry.add(pc::ProgramInfo{"CXDOS.COM", "stand-in Chaoxiang font service (interrupt 7Dh)",
                               [] { return std::make_unique<ChaoxiangStandIn>(); }});
}
void register_china_dragon(pc::ProgramRegistry& registry) {
  registry.add(pc::ProgramInfo{"CDRAGON.COM",
                               "stand-in China Dragon font service (interrupts 10h, 16h)",
                               [] { return std::make_unique<ChinaDragonStandIn>(); }});
}

void register_standins(pc::ProgramRegistry& registry) {
  register_tianhui(registry);
  register_legend(registry);
  register_chaoxiang(registry);
  register_china_dragon(registry);
  register_pdos(registry);
}

}  // namespace cnsys
