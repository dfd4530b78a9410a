#include "pc/bios.h"

#include "pc/machine.h"

namespace pc {

void install_bios(Machine& machine) {
  Memory& m = machine.memory();
  auto field = [](uint16_t offset) { return FarPtr{bda::kSegment, offset}; };
  m.poke16(field(bda::kMemorySizeKb), 640);
  m.poke16(field(bda::kEquipment), 0x0021);  // colour 80 x 25, one diskette drive bit off
  m.poke8(field(bda::kVideoMode), 3);
  m.poke16(field(bda::kColumns), 80);
  m.poke8(field(bda::kRows), 24);
  m.poke16(field(bda::kCharHeight), 16);
  m.poke16(field(bda::kCrtcPort), 0x3D4);
  m.poke16(field(bda::kPageSize), 4096);
  m.poke16(field(bda::kKeyBufferStart), bda::kKeyBufferDefault);
  m.poke16(field(bda::kKeyBufferEnd), bda::kKeyBufferDefault + 32);
  m.poke16(field(bda::kKeyHead), bda::kKeyBufferDefault);
  m.poke16(field(bda::kKeyTail), bda::kKeyBufferDefault);
  uint8_t hard_disks = 0;
  for (const auto& d : machine.config().drives) {
    if (d.kind == DriveKind::fixed && d.letter >= 'C' && d.letter != machine.config().program_drive)
      ++hard_disks;
  }
  m.poke8(field(bda::kHardDiskCount), std::min<uint8_t>(hard_disks, 4));
}

}  // namespace pc
