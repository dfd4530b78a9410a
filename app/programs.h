// Every program of the suite, for the qivo executable and the program tests.
#pragma once

#include "pc/machine/program.h"

void register_all_programs(pc::ProgramRegistry& registry);
