// MEMOIN, MEMOOUT and MEMOPACK: texts kept in the memo fields of a dBASE III
// table. MEMOIN puts a text file into one memo, MEMOOUT copies a memo out (to
// a file or the screen) or lists every memo pointer with the dead space, and
// MEMOPACK rewrites the .DBT without the space replaced memos left behind.
#pragma once

#include "pc/machine/program.h"

namespace memotools {

// Each adds its program file to the machine's programs.
void register_memoin(pc::ProgramRegistry& registry);
void register_memoout(pc::ProgramRegistry& registry);
void register_memopack(pc::ProgramRegistry& registry);

}  // namespace memotools
