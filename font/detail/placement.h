// Placing a glyph read into the work area into the client's bitmap: scaled
// to the requested size, rotated, mirrored and, when asked, smoothed.
#pragma once

#include "font/detail/dot_library.h"
#include "font/detail/service_state.h"
#include "font/fontreq.h"

namespace font {

void place_glyph(ServiceState& state, FontRequestBlock& block, const DotGlyph& glyph);

}  // namespace font
