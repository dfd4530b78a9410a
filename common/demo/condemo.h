// CONDEMO.EXE: a full-screen look at the console (backdrop, a box with
// Chinese text and a row-9 table line) that waits for Esc.
#pragma once

#include "pc/machine/program.h"

namespace qivo {

void register_condemo(pc::ProgramRegistry& registry);

}  // namespace qivo
