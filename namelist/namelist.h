// DIRLIST.EXE and EACHDO.EXE: a list of file or directory names written to
// EACHDO.NAM, and a command run once for every name of such a list.
#pragma once

#include "pc/machine/program.h"

namespace namelist {

// Adds DIRLIST.EXE and EACHDO.EXE to the machine's programs.
void register_namelist(pc::ProgramRegistry& registry);

}  // namespace namelist
