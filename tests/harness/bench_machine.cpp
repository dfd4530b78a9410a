/*
 * Builds a benchmark's boot configuration from one base directory: the drive letter is lowered to
 * name its subdirectory, so 'Q' gives base/q, which is also the host directory of the programs.
 */
#include "tests/harness/bench_machine.h"

#include <string>

namespace qivo_bench {

pc::MachineConfig machine_config(const std::filesystem::path& base) {
  pc::MachineConfig config;
  for (const char letter : {'C', 'Q'}) {
    pc::DriveMapping drive;
    drive.letter = letter;
    drive.host_root = (base / std::string(1, static_cast<char>(letter + 'a' - 'A'))).string();
    config.drives.push_back(drive);
  }
  config.program_host_dir = (base / "q").string();
  config.program_drive = 'Q';
  config.console_utf8 = false;
  config.variables = {{"QIVO_CLOCK", "virtual"}, {"QIVO_DISPLAY", "none"}};
  return config;
}

}  // namespace qivo_bench
