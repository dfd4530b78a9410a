// QIVOLT: the toolbox of QIVO users behind one numbered menu: display
// set-up of the editor, table-line conversion, file split, string
// replacement, table transposition and overlay, demonstration files and PCX
// rotation. Every tool takes its answers from the command line too.
#pragma once

#include "pc/machine/program.h"

namespace toolbox {

// Adds QIVOLT.EXE to the machine's programs.
void register_qivolt(pc::ProgramRegistry& registry);

}  // namespace toolbox
