#include "font/outline/outline_seams.h"

namespace font {

int draw_single_byte_outline(ServiceState& state, FontRequestBlock& block) {
  (void)state;
  (void)block;
  // The single-byte outlines come with the outline readers; until then
  // there is no outline.
  return 0;
}

}  // namespace font
