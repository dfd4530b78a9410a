#include "cnsys/resident.h"

#include <algorithm>
#include <memory>

#include "pc/dos/dos.h"

namespace cnsys {
namespace {

// Rounds up to whole 16-byte paragraphs: (2048 + 8192 + 15) / 16 = 640.
constexpr uint16_t BLOCK_PARAGRAPHS = (GLYPH_OFFSET + MAX_GLYPH_BYTES + 15) / 16;
constexpr int NO_LIBRARY_EXIT = 1;
constexpr int NO_MEMORY_EXIT = 2;

}  // namespace

int ResidentStandIn::run(pc::Process& process) {
  pc::Machine& m = process.machine();
  const std::string path = library_path(process.program_path(), process.arguments());
  if (!font_.load(m, path)) {
    m.dos().write(1, std::span<const uint8_t>(
                         reinterpret_cast<const uint8_t*>("cannot read the font library\r\n"), 30));
    return NO_LIBRARY_EXIT;
  }
  const pc::DosMemory::Result block = m.dos().allocate(BLOCK_PARAGRAPHS);
  if (block.error != 0) return NO_MEMORY_EXIT;
  segment_ = block.segment;
  m.memory().fill(block_at(0), 0, static_cast<size_t>(BLOCK_PARAGRAPHS) * 16);
  if (!signature().empty()) m.memory().write_string(block_at(SIGNATURE_OFFSET), signature(), false);
  install(m);
  process.stay_resident(0);
}

bool ResidentStandIn::glyph_into_block(pc::Machine& m, uint16_t code, int w, int h) {
  // A 256 x 256 glyph takes 8192 bytes and just fills the block; anything larger could write past
  // its end.
  if (w > STANDIN_SIZE_LIMIT || h > STANDIN_SIZE_LIMIT) return false;
  if (!font_.render(code, w, h, rows_)) return false;
  for (size_t i = 0; i < rows_.size(); ++i)
    m.memory().poke8(block_at(static_cast<uint16_t>(GLYPH_OFFSET + i)), rows_[i]);
  return true;
}

void ResidentStandIn::handle_interrupt(pc::Machine& m, uint8_t number,
                                       std::function<bool(pc::Regs&)> answer) {
  const pc::FarPtr previous = m.vector(number);
  const pc::FarPtr at = block_at(next_handler_);
  next_handler_ = static_cast<uint16_t>(next_handler_ + 0x10);
  m.add_routine_at(at, [&m, previous, answer = std::move(answer)](pc::Regs& r) {
    if (!answer(r)) m.call_routine(previous, r);
  });
  m.set_vector(number, at);
}

}  // namespace cnsys
