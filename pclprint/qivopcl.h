// QIVOPCL: prints a QIVO document on a PCL laser printer (HP LaserJet 4 with
// Chinese resident fonts, or the LX models) through LPT1, or into QIVO.PCL.
#pragma once

#include "pc/machine/program.h"

namespace qivopcl {

// Adds QIVOPCL.EXE to the machine's programs.
void register_qivopcl(pc::ProgramRegistry& registry);

}  // namespace qivopcl
