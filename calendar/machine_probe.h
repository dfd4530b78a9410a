// What QIVOINFO finds out about the machine: the processor class and the
// coprocessor, the ATA identification of the hard disks, the texts of the
// ROMs, the usage of a drive. Every probe only reads, and a probe that gets
// no answer (a port that floats, a drive that vanished) gives up after a
// fixed number of polls.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/machine/memory.h"

namespace pc {
class Machine;
class Processor;
}  // namespace pc

namespace calendar {

// 0 = 8086/8088, 2 = 80286, 3 = 80386, 4 = 80486 or later; plus 0x4000 with
// the identification instruction.
using CpuClass = std::uint16_t;
inline constexpr CpuClass CPU_8086 = 0, CPU_80286 = 2, CPU_80386 = 3, CPU_80486 = 4;
inline constexpr CpuClass CPU_HAS_CPUID = 0x4000;

struct ProcessorReport {
  CpuClass cpu_class = 0;
  // With the identification instruction: the vendor text (EBX, EDX, ECX of
  // leaf 0), the highest leaf, the feature flags and the signature.
  std::array<char, 12> vendor{};
  std::uint32_t highest_leaf = 0;
  std::uint32_t features = 0;
  std::uint32_t signature = 0;
  bool coprocessor = false;
  bool coprocessor_387 = false;  // asked only of an 80386
};

ProcessorReport probe_processor(const pc::Processor& cpu);

// The identification words of hard disk j (0 to 3) through the ATA ports.
inline constexpr int ATA_ACCEPTED = 0, ATA_NO_DISK = -1, ATA_NOT_READY = -2,
                     ATA_COMMAND_FAILED = -3;
using AtaWords = std::array<std::uint16_t, 256>;
int read_ata_identification(pc::Machine& machine, int disk, AtaWords& words);

struct DiskIdentity {
  std::string model;     // at most 40 characters
  std::string serial;    // 20
  std::string firmware;  // 8
  unsigned ecc_bytes = 0;
  unsigned buffer_kb = 0;
  unsigned capacity_mb = 0;  // millions of bytes
  unsigned cylinders = 0, heads = 0, sectors = 0;
};
DiskIdentity disk_identity_from(const AtaWords& words);
// An ATA text: the two bytes of every word swapped, bytes outside 32..126
// blank, leading blanks removed.
std::string ata_text(const AtaWords& words, int first_word, int word_count);

struct Geometry {
  unsigned cylinders = 0, heads = 0, sectors = 0;
};
// Disk BIOS function 08h of disk j; nothing when the BIOS refuses.
std::optional<Geometry> bios_disk_geometry(pc::Machine& machine, int disk);

// The printable runs of a ROM area, joined by blanks.
std::string rom_text(std::string_view area);
inline constexpr int ROM_AREA_BYTES = 512;
std::string rom_text_at(pc::Machine& machine, pc::FarPtr area);
// The text cut into the lines of the screen: the first of 62 columns, the
// others of 66, at most five, at least one (empty).
std::vector<std::string> rom_text_lines(const std::string& text);

struct DriveUsage {
  unsigned sectors_per_cluster = 0;
  unsigned clusters = 0;
  unsigned free_clusters = 0;
};
std::optional<DriveUsage> drive_usage(pc::Machine& machine, char letter);
// Capacity of a number of clusters: thousands of bytes with "千", millions
// with "兆" above 9999 thousands (GB2312).
std::string cluster_bytes_text(unsigned clusters, unsigned sectors_per_cluster);

}  // namespace calendar
