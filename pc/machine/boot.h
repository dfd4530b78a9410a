// Booting a machine from the host's command line, as the qivo executable
// does: the program named by the command (or by the link it was started
// through), the QIVO_* settings of the host environment, the arguments as a
// GB2312 command tail.
#pragma once

#include <functional>

#include "pc/machine/program.h"

namespace pc {

// qivo's own usage errors: unknown program, bad settings, a command line
// longer than DOS passes.
constexpr int BOOT_USAGE_ERROR = 125;

// Boots one machine and runs the program; returns its exit code.
int boot_from_command_line(int argc, char** argv,
                           const std::function<void(ProgramRegistry&)>& register_programs);

}  // namespace pc
