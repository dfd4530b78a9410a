// GLYPHVW.EXE: renders a GB2312 or UTF-8 text through the font service
// into a PNG picture, so that one can look at what QIVOFONT draws.
#pragma once

#include "pc/machine/program.h"

namespace glyphview {

void register_glyphview(pc::ProgramRegistry& registry);

}  // namespace glyphview
