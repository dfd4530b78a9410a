// Booting a machine from the host's command line, as the qivo executable
// does: the program named by the command (or by the link it was started
// through), the QIVO_* settings of the host environment, the arguments as a
// GB2312 command tail.
#pragma once

#include <functional>
#include <string>

#include "pc/machine/program.h"

namespace pc {

// qivo's own usage errors: unknown program, bad settings, a command line
// longer than DOS passes.
constexpr int BOOT_USAGE_ERROR = 125;

// The host directory of the suite's program and data files: QIVO_HOME, else
// the one that belongs to this qivo (build/dos in the build tree, share/qivo
// once installed), its real path when it has one.
std::string suite_program_directory();

// Boots one machine and runs the program; returns its exit code.
int boot_from_command_line(int argc, char** argv,
                           const std::function<void(ProgramRegistry&)>& register_programs);

}  // namespace pc
