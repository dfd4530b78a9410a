// The machine a benchmark runs its program in: drives on directories of a
// fixture it made itself, nothing of the test machine's captured streams.
#pragma once

#include <filesystem>

#include "pc/machine/config.h"

namespace qivo_bench {

// C: on `base`/c and the program drive Q: on `base`/q (the program's own
// directory), a GB2312 console, the virtual clock and no display. Callers
// add what their run needs (variables, a current directory) before they
// boot a pc::Machine on it.
pc::MachineConfig machine_config(const std::filesystem::path& base);

}  // namespace qivo_bench
