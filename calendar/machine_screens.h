// The machine-information screens of QIVOINFO: hard disks, network, the
// texts of the system and video BIOS, and the processor with the other
// hardware. Each is drawn in the main window and returns on a key.
#pragma once

#include <cstdint>

#include "calendar/speed_index.h"
#include "pc/machine/memory.h"

namespace qivo {
class Console;
}
namespace pc {
class Machine;
}

namespace calendar {

// What the program found at its start and the screens show.
struct StartFacts {
  std::uint16_t dos_version = 0;  // major * 100 + minor
  SpeedIndex speed_index = 0;
  // The interrupt 21h vector when the program started: the NetWare shell's
  // functions are called through it.
  pc::FarPtr dos_entry;
};

void show_hard_disks(qivo::Console& con, pc::Machine& machine);
void show_network(qivo::Console& con, pc::Machine& machine, const StartFacts& facts);
void show_bios_texts(qivo::Console& con, pc::Machine& machine);
void show_hardware(qivo::Console& con, pc::Machine& machine, const StartFacts& facts);

}  // namespace calendar
