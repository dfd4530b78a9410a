// The BIOS of the machine: the data area, the interrupt services and the
// devices behind them.
#pragma once

namespace pc {

class Machine;

// Sets up the BIOS data area and installs the BIOS services and devices into
// a freshly booted machine.
void install_bios(Machine& machine);

}  // namespace pc
