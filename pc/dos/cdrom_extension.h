// The CD-ROM extension of DOS as programs find it: the multiplex interrupt's
// functions 1500h (drive count and first drive), 150Bh (is this drive a
// CD-ROM), 150Ch (version) and 150Dh (the drive letters), for the drives
// mapped with the kind `cdrom`.
#pragma once

namespace pc {

class Machine;

// Hooks interrupt 2Fh when the machine has CD-ROM drives; every other
// multiplex call goes on to the handlers below (the XMS driver, programs).
void install_cdrom_extension(Machine& machine);

}  // namespace pc
