// QIVOINFO.EXE: the main menu of the perpetual calendar and the machine
// information screens.
#pragma once

#include "pc/machine/program.h"

namespace calendar {

void register_qivoinfo(pc::ProgramRegistry& registry);

}  // namespace calendar
