#include "font/detail/placement.h"

namespace font {

void place_glyph(ServiceState& state, FontRequestBlock& block, const DotGlyph& glyph) {
  (void)state;
  (void)block;
  (void)glyph;
  // Scaling, rotating and mirroring into the client's bitmap come with the
  // placement step; no reader delivers a glyph before it does.
}

}  // namespace font
