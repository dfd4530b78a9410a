// QIVOCHK.EXE: checks the installed package file by file for files that are
// missing or changed since delivery.
#pragma once

#include "pc/machine/program.h"

namespace selfcheck {

void register_qivochk(pc::ProgramRegistry& registry);

}  // namespace selfcheck
