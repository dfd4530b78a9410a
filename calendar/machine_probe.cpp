#include "calendar/machine_probe.h"

#include <algorithm>

#include "pc/bios/processor.h"
#include "pc/dos/dos.h"
#include "pc/machine/charset.h"
#include "pc/machine/interrupts.h"
#include "pc/machine/machine.h"

namespace calendar {
namespace {

constexpr std::uint16_t FLAGS_HIGH_NIBBLE = 0xF000;
constexpr std::uint32_t EFLAGS_ALIGNMENT_CHECK = 1u << 18;
constexpr std::uint32_t EFLAGS_ID = 1u << 21;
constexpr std::uint16_t FPU_PROBE_FILL = 0x5A5A;
constexpr std::uint16_t FPU_CONTROL_MASK = 0x103F;
constexpr std::uint16_t FPU_CONTROL_AFTER_INIT = 0x003F;

// ATA: status port of each disk, the bits the identification waits for, and
// how long it waits for each of them.
constexpr std::uint16_t PRIMARY_STATUS = 0x1F7, SECONDARY_STATUS = 0x177;
constexpr std::uint8_t ATA_BUSY = 0x80, ATA_READY = 0x40, ATA_DATA_REQUEST = 0x08;
constexpr std::uint8_t ATA_ACCEPT_MASK = 0x71, ATA_ACCEPT_VALUE = 0x50;
constexpr std::uint8_t ATA_IDENTIFY = 0xEC;
constexpr std::uint8_t SELECT_MASTER = 0xA0, SELECT_SLAVE = 0xB0;
constexpr int ATA_POLLS = 20000;

constexpr int ROM_RUN_MIN = 8;
constexpr int ROM_FIRST_RUN_MIN = 7;
constexpr std::size_t ROM_FIRST_LINE = 62, ROM_LINE = 66, ROM_LINES = 5;

bool printable(std::uint8_t c) {
  return c >= 32 && c <= 126;
}

void put_register_text(std::array<char, 12>& out, int at, std::uint32_t reg) {
  // The low byte comes first, as x86 stores a register in memory.
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>(reg >> (8 * i));
}

bool wait_for(pc::Machine& m, std::uint16_t status_port, std::uint8_t mask, std::uint8_t value) {
  // The poll count bounds the wait, so an absent or stuck disk ends in false instead of a hang.
  for (int i = 0; i < ATA_POLLS; ++i) {
    if ((m.in(status_port)&mask) == value) return true;
  }
  return false;
}

}  // namespace

ProcessorReport probe_processor(const pc::Processor& cpu) {
  ProcessorReport report;
  const std::uint16_t flags = 0x0002;
  // The tests run from the oldest processor up, and each relies on the one before. An 8086 keeps
  // the top four flag bits set, an 80286 in real mode keeps them clear, an 80386 cannot change the
  // alignment-check bit, and an 80486 without CPUID cannot change the ID bit.
  if ((cpu.flags_written(flags & ~FLAGS_HIGH_NIBBLE) & FLAGS_HIGH_NIBBLE) == FLAGS_HIGH_NIBBLE) {
    report.cpu_class = CPU_8086;
  } else if ((cpu.flags_written(flags | FLAGS_HIGH_NIBBLE) & FLAGS_HIGH_NIBBLE) == 0) {
    report.cpu_class = CPU_80286;
  } else {
    const std::uint32_t eflags = flags;
    if (((cpu.eflags_written(eflags ^ EFLAGS_ALIGNMENT_CHECK) ^ eflags) & EFLAGS_ALIGNMENT_CHECK) ==
        0) {
      report.cpu_class = CPU_80386;
    } else if (((cpu.eflags_written(eflags ^ EFLAGS_ID) ^ eflags) & EFLAGS_ID) == 0) {
      report.cpu_class = CPU_80486;
    } else {
      report.cpu_class = CPU_80486 | CPU_HAS_CPUID;
      const pc::CpuIdLeaf leaf0 = cpu.cpuid(0);
      const pc::CpuIdLeaf leaf1 = cpu.cpuid(1);
      // The vendor string is spread over EBX, EDX and ECX in that order.
      put_register_text(report.vendor, 0, leaf0.ebx);
      put_register_text(report.vendor, 4, leaf0.edx);
      put_register_text(report.vendor, 8, leaf0.ecx);
      report.highest_leaf = leaf0.eax;
      report.features = leaf1.edx;
      report.signature = leaf1.eax;
    }
  }
  // The fill value shows whether a coprocessor wrote anything: without one, the status byte stays
  // nonzero. The control word must then match too; the initial 0x037F masks to 0x003F, while the
  // fill would give 0x101A.
  if ((cpu.fpu_status_word(FPU_PROBE_FILL) & 0xFF) == 0)
    report.coprocessor =
        (cpu.fpu_control_word(FPU_PROBE_FILL) & FPU_CONTROL_MASK) == FPU_CONTROL_AFTER_INIT;
  // An 80386 can be paired with an 80287 or an 80387. Only the latter treats plus and minus
  // infinity as different by default.
  if (report.cpu_class == CPU_80386 && report.coprocessor)
    report.coprocessor_387 = cpu.fpu_infinities_differ();
  return report;
}

int read_ata_identification(pc::Machine& m, int disk, AtaWords& words) {
  const std::uint16_t status = disk < 2 ? PRIMARY_STATUS : SECONDARY_STATUS;
  // Registers are addressed backwards from the status port: 1 back is drive select, 7 back is
  // data. Disks 0 and 1 use the primary channel, 2 and 3 the secondary, and the odd one is the
  // slave.
  const auto port = [status](int back) { return static_cast<std::uint16_t>(status - back); };
  m.out(port(1), disk % 2 ? SELECT_SLAVE : SELECT_MASTER);
  if (!wait_for(m, status, ATA_BUSY, 0)) return ATA_NO_DISK;
  for (int back = 6; back >= 2; --back) m.out(port(back), 0);
  if (!wait_for(m, status, ATA_READY, ATA_READY)) return ATA_NOT_READY;
  m.out(status, ATA_IDENTIFY);
  // Busy must be clear and data request set in the same reading before the data port may be read.
  if (!wait_for(m, status, ATA_BUSY | ATA_DATA_REQUEST, ATA_DATA_REQUEST))
    return ATA_COMMAND_FAILED;
  // The data port gives each word as two byte reads, the low byte first.
  for (std::uint16_t& w : words) {
    const std::uint8_t low = m.in(port(7));
    const std::uint8_t high = m.in(port(7));
    w = static_cast<std::uint16_t>(high << 8 | low);
  }
  // The words are already filled by now, even if this last check rejects them. Accepted means bits
  // 6 and 4 set and bits 5 and 0, device fault and error, clear.
  return (m.in(status)&ATA_ACCEPT_MASK) == ATA_ACCEPT_VALUE ? ATA_ACCEPTED : ATA_COMMAND_FAILED;
}

std::string ata_text(const AtaWords& words, int first_word, int word_count) {
  std::string text;
  for (int i = 0; i < word_count; ++i) {
    const std::uint16_t w = words[static_cast<std::size_t>(first_word + i)];
    // ATA strings hold the earlier character in the high byte of each word.
    for (const auto byte : {static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(w)})
      text += printable(byte) ? static_cast<char>(byte) : ' ';
  }
  // Only leading blanks go; a text of nothing but blanks becomes empty.
  text.erase(0, text.find_first_not_of(' ') == std::string::npos ? text.size()
                                                                 : text.find_first_not_of(' '));
  return text;
}

DiskIdentity disk_identity_from(const AtaWords& w) {
  DiskIdentity d;
  d.cylinders = w[1];
  d.heads = w[3];
  d.sectors = w[6];
  d.serial = ata_text(w, 10, 10);
  // The word counts 512-byte sectors, hence the half.
  d.buffer_kb = w[21] / 2u;
  d.ecc_bytes = w[22];
  d.firmware = ata_text(w, 23, 4);
  d.model = ata_text(w, 27, 20);
  if (d.model.empty()) d.model = "No name";
  // (cylinders - 1) x heads x sectors x 512 bytes in millions, in 32 bits.
  const std::uint32_t cylinders_less_one = d.cylinders == 0 ? 0 : d.cylinders - 1;
  // 512 / 1000000 reduces to 8 / 15625. With 1024 cylinders, 16 heads and 63 sectors, 1031184 x 8
  // / 15625 gives 527.
  d.capacity_mb =
      static_cast<unsigned>(std::uint64_t{cylinders_less_one} * d.heads * d.sectors * 8 / 15625);
  return d;
}

std::optional<Geometry> bios_disk_geometry(pc::Machine& m, int disk) {
  pc::Regs r;
  r.set_ah(0x08);
  r.set_dl(static_cast<std::uint8_t>(0x80 + disk));
  r.carry = true;
  m.interrupt(pc::DISK_INTERRUPT, r);
  if (r.carry || r.ah() != 0) return std::nullopt;
  Geometry g;
  g.cylinders = (r.ch() | (unsigned{r.cl()} & 0xC0) << 2) + 1u;
  g.heads = r.dh() + 1u;
  g.sectors = r.cl() & 0x3Fu;
  return g;
}

std::string rom_text(std::string_view area) {
  std::string out;
  std::string run;
  bool first_run = true;
  const auto end_run = [&](bool at_end) {
    // The first run needs 7 characters, later ones 8. A first run that is too short still uses up
    // the lower limit, and the run that reaches the end of the area is kept at any length.
    const int needed = first_run ? ROM_FIRST_RUN_MIN : ROM_RUN_MIN;
    if (!run.empty()) {
      if (at_end || static_cast<int>(run.size()) >= needed) {
        if (!out.empty()) out += ' ';
        out += run;
      }
      first_run = false;
    }
    run.clear();
  };
  for (const char c : area) {
    if (printable(static_cast<std::uint8_t>(c)))
      run += c;
    else
      end_run(false);
  }
  end_run(true);
  // With nothing but blanks the search returns npos, and min turns that into the whole length.
  out.erase(0, std::min(out.size(), out.find_first_not_of(' ')));
  return out;
}

std::string rom_text_at(pc::Machine& m, pc::FarPtr area) {
  std::string bytes(ROM_AREA_BYTES, '\0');
  for (int i = 0; i < ROM_AREA_BYTES; ++i)
    bytes[static_cast<std::size_t>(i)] = static_cast<char>(m.memory().peek8(area + i));
  return rom_text(bytes);
}

std::vector<std::string> rom_text_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  // Five lines hold at most 62 + 4 x 66 = 326 characters; the rest is dropped. Testing the
  // position first keeps substr from starting past the end.
  while (at < text.size() && lines.size() < ROM_LINES) {
    const std::size_t width = lines.empty() ? ROM_FIRST_LINE : ROM_LINE;
    lines.push_back(text.substr(at, width));
    at += width;
  }
  if (lines.empty()) lines.emplace_back();
  return lines;
}

std::optional<DriveUsage> drive_usage(pc::Machine& m, char letter) {
  // DOS numbers drives from 1, so 'C' gives 3; the letter must be a capital.
  const auto free = m.dos().disk_free(static_cast<std::uint8_t>(letter - 'A' + 1));
  if (free.error != 0) return std::nullopt;
  return DriveUsage{free.value.sectors_per_cluster, free.value.total_clusters,
                    free.value.available_clusters};
}

std::string cluster_bytes_text(unsigned clusters, unsigned sectors_per_cluster) {
  const std::uint64_t sectors = std::uint64_t{clusters} * sectors_per_cluster;
  // A sector of 512 bytes is 64 / 125 of a thousand. 20000 clusters of 8 sectors make 81920
  // thousand, which is over 9999 and so is shown as 81 million.
  const std::uint64_t thousands = sectors * 64 / 125;
  if (thousands <= 9999) return std::to_string(thousands) + pc::gb("千");
  return std::to_string(sectors * 64 / 125000) + pc::gb("兆");
}

}  // namespace calendar
