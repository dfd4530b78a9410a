// The font services of resident Chinese character systems, used when no
// outline library exists.
#pragma once

#include <optional>

#include "font/detail/dot_library.h"
#include "font/detail/service_state.h"
#include "fontproto/font_request.h"

namespace font {

// Tries Legend, Tianhui, China Dragon, PDOS and Chaoxiang in this order,
// each only when its use-flag is on, and returns the first that answers.
SystemFont probe_chinese_systems(ServiceState& state);
// The block's glyph from the system in use, for the placement step; nothing
// when the system gave none.
std::optional<DotGlyph> read_system_glyph(ServiceState& state, fontproto::FontRequestBlock& block);

}  // namespace font
