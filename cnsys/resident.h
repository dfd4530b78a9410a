// What the stand-in resident systems share: the start-up run that loads the
// library and stays resident, a DOS block of their own for the glyphs they
// hand out, and a handler placed in that block beside their signature, where
// the font service looks for it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "cnsys/standin_font.h"
#include "pc/machine/machine.h"
#include "pc/machine/program.h"

namespace cnsys {

// Each stand-in's handler, at this offset of its block, follows its
// signature at SIGNATURE_OFFSET; glyphs are written from GLYPH_OFFSET on.
inline constexpr uint16_t SIGNATURE_OFFSET = 0x0100;
inline constexpr uint16_t HANDLER_OFFSET = 0x0600;
inline constexpr uint16_t GLYPH_OFFSET = 0x0800;
inline constexpr int MAX_GLYPH_BYTES = 256 * 256 / 8;
inline constexpr int STANDIN_SIZE_LIMIT = 256;

class ResidentStandIn : public pc::Program {
 public:
  int run(pc::Process& process) override;

 protected:
  // Installs the system's interrupt handlers; the block is ready.
  virtual void install(pc::Machine& machine) = 0;
  virtual std::string_view signature() const { return {}; }

  pc::FarPtr block_at(uint16_t offset) const { return pc::FarPtr{segment_, offset}; }
  // Renders into the block at GLYPH_OFFSET; false when there is no glyph.
  bool glyph_into_block(pc::Machine& m, uint16_t code, int w, int h);
  // A handler at HANDLER_OFFSET of the block, the vector pointing at it;
  // calls it does not answer go to the handler that was there before.
  void handle_interrupt(pc::Machine& m, uint8_t number, std::function<bool(pc::Regs&)> answer);

  StandInFont font_;
  std::vector<uint8_t> rows_;

 private:
  uint16_t segment_ = 0;
  uint16_t next_handler_ = HANDLER_OFFSET;
};

void register_tianhui(pc::ProgramRegistry& registry);
void register_legend(pc::ProgramRegistry& registry);
void register_chaoxiang(pc::ProgramRegistry& registry);
void register_china_dragon(pc::ProgramRegistry& registry);
void register_pdos(pc::ProgramRegistry& registry);
void register_standins(pc::ProgramRegistry& registry);
std::unique_ptr<pc::Program> make_tianhui_standin();

}  // namespace cnsys
