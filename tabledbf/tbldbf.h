// TBLDBF: converts a table drawn with table-line characters in a GB2312 text
// into the records of a dBASE III table file, which it creates, refreshes or
// extends.
#pragma once

#include "pc/machine/program.h"

namespace tbldbf {

// Adds TBLDBF.EXE to the machine's programs.
void register_tbldbf(pc::ProgramRegistry& registry);

}  // namespace tbldbf
