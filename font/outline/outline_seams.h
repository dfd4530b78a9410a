// Where the dot-matrix side hands over to the outline side.
#pragma once

#include "font/detail/service_state.h"
#include "fontproto/font_request.h"

namespace font {

// Draws a single-byte character's outline from QIVOFONT.DAT into the
// client's bitmap (the typefaces and sizes the dot-matrix glyphs of
// QIVOFONT.DAT do not serve): 2 when drawn, 0 when nothing was.
int draw_single_byte_outline(ServiceState& state, fontproto::FontRequestBlock& block);

}  // namespace font
