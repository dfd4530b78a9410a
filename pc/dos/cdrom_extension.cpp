#include "pc/dos/cdrom_extension.h"

#include <algorithm>
#include <vector>

#include "pc/dos/dos.h"
#include "pc/machine/interrupts.h"
#include "pc/machine/machine.h"

namespace pc {
namespace {

constexpr uint16_t CDROM_VERSION = 0x0215;  // 2.21
constexpr uint16_t CDROM_SIGNATURE = 0xADAD;
constexpr uint16_t IS_CDROM_DRIVE = 0x5AD8;

HookResult cdrom_service(Machine& machine, const std::vector<char>& drives, Regs& r) {
  switch (r.ax) {
    case 0x1500:
      r.bx = static_cast<uint16_t>(drives.size());
      // Drives are numbered from A = 0, so D is 3. front() needs a list that is not empty, which
      // the installer ensures.
      r.cx = static_cast<uint16_t>(drives.front() - 'A');
      return HookResult::handled;
    case 0x150B: {
      const char letter = static_cast<char>('A' + r.cx);
      r.ax = std::find(drives.begin(), drives.end(), letter) != drives.end() ? IS_CDROM_DRIVE : 0;
      r.bx = CDROM_SIGNATURE;
      return HookResult::handled;
    }
    case 0x150C:
      r.bx = CDROM_VERSION;
      return HookResult::handled;
    case 0x150D:
      for (size_t i = 0; i < drives.size(); ++i) {
        // The caller's buffer at ES:BX gets one byte per drive.
        machine.memory().poke8(FarPtr{r.es, r.bx} + static_cast<int>(i),
                               static_cast<uint8_t>(drives[i] - 'A'));
      }
      return HookResult::handled;
    default:
      return HookResult::pass_on;
  }
}

}  // namespace

void install_cdrom_extension(Machine& machine) {
  std::vector<char> drives = machine.dos().cdrom_drives();
  if (drives.empty()) return;
  machine.hook_interrupt(MULTIPLEX_INTERRUPT, [&machine, drives](Regs& r, const InterruptChain&) {
    return cdrom_service(machine, drives, r);
  });
}

}  // namespace pc
