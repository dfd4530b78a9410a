// The machine's hard disks: one per fixed drive from C: on (the program drive
// aside), at most four, in the order of the drive mapping, as the BIOS counts
// them at 0040:0075. Each answers the disk BIOS (interrupt 13h: reset, status,
// drive parameters, type; reads find no sector) and the ATA identification
// command through ports 1F0h-1F7h (disks 0 and 1, master and slave) and
// 170h-177h (disks 2 and 3). Its size is that of the host file system under
// the drive's directory, read at every call; its model text names the drive
// and that directory. Nothing here ever writes to the host.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pc {

class Machine;
struct Regs;

struct DiskGeometry {
  uint32_t cylinders = 0;
  uint32_t heads = 0;
  uint32_t sectors = 0;  // per track
};

struct FixedDisk {
  char letter = 'C';
  std::string host_root;
};

// The 256 words of an ATA identification; texts stored as ATA stores them,
// the first character of each pair in the high byte.
using AtaIdentity = std::array<uint16_t, 256>;

class FixedDisks {
 public:
  explicit FixedDisks(Machine& machine);

  const std::vector<FixedDisk>& disks() const { return disks_; }
  // Nothing when the disk's host directory has no file system to measure (it
  // vanished, or cannot be read).
  std::optional<uint64_t> size_bytes(size_t disk) const;
  // What the BIOS reports (function 08h): at most 1024 cylinders of 255 heads
  // of 63 sectors.
  std::optional<DiskGeometry> bios_geometry(size_t disk) const;
  // The identification words: the physical geometry of at most 16383
  // cylinders of 16 heads of 63 sectors, the model, serial and firmware texts.
  std::optional<AtaIdentity> identify(size_t disk) const;

  void disk_service(Regs& r);

 private:
  struct Channel;
  void install_channel(uint16_t base, size_t first_disk);

  Machine& machine_;
  std::vector<FixedDisk> disks_;
  std::vector<std::shared_ptr<Channel>> channels_;
};

}  // namespace pc
