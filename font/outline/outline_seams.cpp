#include "font/outline/outline_seams.h"

#include "font/detail/outline_library.h"

namespace font {

int draw_single_byte_outline(ServiceState& state, fontproto::FontRequestBlock& block) {
  int c = block.get(fontproto::field::CHAR_CODE) & 0xFF;
  return read_single_byte_outline(state, block, c) > 0 ? 2 : 0;
}

}  // namespace font
