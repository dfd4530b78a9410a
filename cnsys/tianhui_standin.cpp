// TIANHUI.COM: our stand-in of the Tianhui system's font service on
// interrupt 10h: DB10h answers FFFFh with the version in DX, DB28h gives
// the glyph of DX at SI x DI pixels in ES:DI (AX FFFFh when it has none).
#include "cnsys/resident.h"

namespace cnsys {
namespace {

constexpr uint16_t PROBE = 0xDB10, GLYPH = 0xDB28, FAILED = 0xFFFF;
constexpr uint16_t VERSION = 0x0300;

class TianhuiStandIn : public ResidentStandIn {
  void install(pc::Machine& m) override {
    handle_interrupt(m, 0x10, [this, &m](pc::Regs& r) {
      if (r.ax == PROBE) {
        r.ax = FAILED;
        r.dx = VERSION;
        return true;
      }
      if (r.ax != GLYPH) return false;
      if (!glyph_into_block(m, r.dx, r.si, r.di)) {
        r.ax = FAILED;
        return true;
      }
      r.ax = 0;
      r.es = block_at(GLYPH_OFFSET).segment;
      r.di = GLYPH_OFFSET;
      return true;
    });
  }
};

}  // namespace

std::unique_ptr<pc::Program> make_tianhui_standin() {
  return std::make_unique<TianhuiStandIn>();
}

}  // namespace cnsys
