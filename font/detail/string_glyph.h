// Glyphs composed from component strings (char_code 0xFFFF).
#pragma once

#include "font/detail/service_state.h"
#include "font/fontreq.h"

namespace font {

constexpr uint16_t STRING_MODE_CODE = 0xFFFF;

void compose_string_glyph(ServiceState& state, FontRequestBlock& block);

}  // namespace font
