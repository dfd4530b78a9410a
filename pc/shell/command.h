// The command interpreter of the machine (COMMAND.COM, named by COMSPEC):
// "/C line" runs one command line and ends with its exit code; without /C it
// reads command lines from standard input.
#pragma once

#include "pc/machine/program.h"

namespace pc {

void register_command(ProgramRegistry& registry);

}  // namespace pc
