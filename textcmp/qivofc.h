// QIVOFC.EXE: compares two Chinese texts character by character and shows
// the text of the first with the characters missing from the second and the
// characters only the second has in their own colours.
#pragma once

#include "pc/machine/program.h"

namespace textcmp {

// Adds QIVOFC.EXE to the machine's programs.
void register_qivofc(pc::ProgramRegistry& registry);

}  // namespace textcmp
