// QIVOFOX.EXE: puts a program's name into one of the five name slots of a
// FoxBASE+ 2.1 executable and its FOXPLUS.RSC, so that FoxBASE+ starts the
// program straight from its dot prompt.
#pragma once

#include "pc/machine/program.h"

namespace foxpatch {

void register_qivofox(pc::ProgramRegistry& registry);

}  // namespace foxpatch
