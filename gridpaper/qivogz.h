// QIVOGZ.EXE: lays a document out on Chinese manuscript paper, written as a
// new document QIVOGZ.TMP that draws the grid, and the sample file .GZX.
#pragma once

#include "pc/machine/program.h"

namespace gridpaper {

void register_qivogz(pc::ProgramRegistry& registry);

}  // namespace gridpaper
