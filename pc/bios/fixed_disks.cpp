#include "pc/bios/fixed_disks.h"

#include <algorithm>
#include <string_view>

#include "pc/host/host_files.h"
#include "pc/machine/interrupts.h"
#include "pc/machine/machine.h"

namespace pc {
namespace {

constexpr size_t MAX_DISKS = 4;
constexpr uint64_t SECTOR_BYTES = 512;
constexpr uint8_t FIRST_HARD_DISK = 0x80;

// The BIOS's translated geometry and the drive's own.
constexpr uint32_t BIOS_HEADS = 255, BIOS_SECTORS = 63, BIOS_MAX_CYLINDERS = 1024;
constexpr uint32_t ATA_HEADS = 16, ATA_SECTORS = 63, ATA_MAX_CYLINDERS = 16383;
// The largest sector count that fits in 28 bits, the width of an LBA address in this command set.
constexpr uint32_t ATA_MAX_LBA = 0x0FFFFFFF;

// Identification words.
constexpr size_t WORD_CONFIG = 0, WORD_CYLINDERS = 1, WORD_HEADS = 3, WORD_SECTORS = 6,
                 WORD_SERIAL = 10, WORD_BUFFER_TYPE = 20, WORD_BUFFER_SECTORS = 21,
                 WORD_ECC_BYTES = 22, WORD_FIRMWARE = 23, WORD_MODEL = 27, WORD_MULTIPLE = 47,
                 WORD_CAPABILITIES = 49, WORD_VALID = 53, WORD_CURRENT_CYLINDERS = 54,
                 WORD_CURRENT_HEADS = 55, WORD_CURRENT_SECTORS = 56, WORD_CURRENT_CAPACITY = 57,
                 WORD_LBA_SECTORS = 60;
constexpr size_t SERIAL_CHARS = 20, FIRMWARE_CHARS = 8, MODEL_CHARS = 40;
constexpr uint16_t FIXED_DRIVE = 0x0040;
constexpr uint16_t BUFFER_SECTORS = 256;  // 128 KB
constexpr uint16_t ECC_BYTES = 4;
constexpr std::string_view FIRMWARE = "QIVO 1.0";

// Disk BIOS status codes.
constexpr uint8_t DISK_OK = 0x00, BAD_COMMAND = 0x01, SECTOR_NOT_FOUND = 0x04,
                  UNDEFINED_ERROR = 0xBB, NOT_READY = 0xAA;

// ATA status and error bits.
constexpr uint8_t ATA_BUSY = 0x80, ATA_READY = 0x40, ATA_SEEK_DONE = 0x10, ATA_DATA_REQUEST = 0x08,
                  ATA_ERROR = 0x01, ATA_ABORTED = 0x04, ATA_FLOATING = 0xFF;
constexpr uint8_t ATA_IDENTIFY = 0xEC;
constexpr uint8_t DRIVE_HEAD_SLAVE = 0x10;

constexpr uint16_t PRIMARY_CHANNEL = 0x1F0, SECONDARY_CHANNEL = 0x170;
constexpr FarPtr DISK_ENTRY{ROM_SEGMENT, 0xEC59};

// The drive the program itself runs from is left out, as are letters below C and drives of another
// kind.
bool is_hard_disk_drive(const DriveMapping& d, char program_drive) {
  return d.kind == DriveKind::fixed && d.letter >= 'C' && d.letter != program_drive;
}

// A text into identification words, two characters a word, the first in the
// high byte; blanks fill the rest.
void put_ata_text(AtaIdentity& words, size_t first_word, size_t chars, std::string_view text) {
  std::string padded(text.substr(0, chars));
  padded.resize(chars, ' ');
  // "QI" becomes 0x5149. The data port sends the low byte first, so a reader gets 'I' before 'Q'
  // and has to swap each pair.
  for (size_t i = 0; i < chars / 2; ++i) {
    words[first_word + i] = static_cast<uint16_t>(static_cast<uint8_t>(padded[2 * i]) << 8 |
                                                  static_cast<uint8_t>(padded[2 * i + 1]));
  }
}

// The directory's tail when the whole does not fit: that is the part that
// tells drives apart.
std::string model_text(const FixedDisk& disk) {
  std::string model = std::string("QIVO ") + disk.letter + ": ";
  // The prefix takes 8 of the 40 characters, which leaves 32. A longer directory is cut to its
  // last 29 characters behind three dots, so the result fills the field exactly.
  const size_t room = MODEL_CHARS - model.size();
  if (disk.host_root.size() <= room) return model + disk.host_root;
  return model + "..." + disk.host_root.substr(disk.host_root.size() - (room - 3));
}

// Right-aligned, as drives give their serial numbers; the same for the same
// directory in every run.
std::string serial_text(const FixedDisk& disk) {
  // A 32-bit FNV-1a hash of the directory. With the prefix and the drive letter its eight hex
  // digits make 13 characters, so seven blanks go in front. The letter keeps two drives on the
  // same directory apart.
  uint32_t hash = 2166136261u;
  for (char c : disk.host_root) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string serial = std::string("QIVO") + disk.letter;
  for (int shift = 28; shift >= 0; shift -= 4) serial += HEX[(hash >> shift) & 0xF];
  return std::string(SERIAL_CHARS - serial.size(), ' ') + serial;
}

void set_double_word(AtaIdentity& words, size_t first, uint32_t value) {
  words[first] = static_cast<uint16_t>(value);
  words[first + 1] = static_cast<uint16_t>(value >> 16);
}

}  // namespace

// One ATA channel: a master and possibly a slave, the task-file registers
// and the identification data in transfer. The data port gives a word as two
// byte reads, low byte first.
struct FixedDisks::Channel {
  size_t first_disk = 0;
  size_t disk_count = 0;
  size_t selected = 0;  // 0 master, 1 slave
  // What the program last wrote to each register. Reads of registers 1 and 7 give error and status
  // instead, and register 0 gives transfer data.
  std::array<uint8_t, 8> registers{};
  uint8_t status = ATA_READY | ATA_SEEK_DONE;
  uint8_t error = 0;
  AtaIdentity data{};
  // Counts bytes, not words: half of it is the index into data, and its lowest bit picks the high
  // byte.
  size_t next_byte = 0;
  bool transferring = false;

  bool selected_present() const { return selected < disk_count; }
};

FixedDisks::FixedDisks(Machine& machine) : machine_(machine) {
  const MachineConfig& config = machine.config();
  for (const DriveMapping& d : config.drives) {
    if (disks_.size() < MAX_DISKS && is_hard_disk_drive(d, config.program_drive))
      disks_.push_back(FixedDisk{d.letter, d.host_root});
  }
  if (!disks_.empty()) install_channel(PRIMARY_CHANNEL, 0);
  if (disks_.size() > 2) install_channel(SECONDARY_CHANNEL, 2);
  machine_.add_routine_at(DISK_ENTRY, [this](Regs& r) { disk_service(r); });
  machine_.set_vector(DISK_INTERRUPT, DISK_ENTRY);
}

std::optional<uint64_t> FixedDisks::size_bytes(size_t disk) const {
  if (disk >= disks_.size()) return std::nullopt;
  HostSpace space;
  if (machine_.files().space(disks_[disk].host_root, space) != HOST_OK) return std::nullopt;
  return space.total_bytes;
}

std::optional<DiskGeometry> FixedDisks::bios_geometry(size_t disk) const {
  const auto bytes = size_bytes(disk);
  if (!bytes) return std::nullopt;
  // A cylinder has 255 * 63 = 16065 sectors, so 1 GiB (2097152 sectors) gives 130 cylinders. The
  // lower limit of 1 keeps the "last cylinder" in disk_service() from going below zero; the upper
  // one is what ten bits can number.
  const uint64_t cylinders = *bytes / SECTOR_BYTES / (BIOS_HEADS * BIOS_SECTORS);
  return DiskGeometry{static_cast<uint32_t>(std::clamp<uint64_t>(cylinders, 1, BIOS_MAX_CYLINDERS)),
                      BIOS_HEADS, BIOS_SECTORS};
}

std::optional<AtaIdentity> FixedDisks::identify(size_t disk) const {
  const auto bytes = size_bytes(disk);
  if (!bytes) return std::nullopt;
  const uint64_t sectors = *bytes / SECTOR_BYTES;
  // Here a cylinder has 16 * 63 = 1008 sectors, so 1 GiB gives 2080 cylinders. The clamp comes
  // before the cast, since a large disk's count would not fit in 16 bits.
  const auto cylinders = static_cast<uint16_t>(
      std::clamp<uint64_t>(sectors / (ATA_HEADS * ATA_SECTORS), 1, ATA_MAX_CYLINDERS));
  AtaIdentity w{};
  w[WORD_CONFIG] = FIXED_DRIVE;
  w[WORD_CYLINDERS] = w[WORD_CURRENT_CYLINDERS] = cylinders;
  w[WORD_HEADS] = w[WORD_CURRENT_HEADS] = ATA_HEADS;
  w[WORD_SECTORS] = w[WORD_CURRENT_SECTORS] = ATA_SECTORS;
  put_ata_text(w, WORD_SERIAL, SERIAL_CHARS, serial_text(disks_[disk]));
  w[WORD_BUFFER_TYPE] = 3;
  w[WORD_BUFFER_SECTORS] = BUFFER_SECTORS;
  w[WORD_ECC_BYTES] = ECC_BYTES;
  put_ata_text(w, WORD_FIRMWARE, FIRMWARE_CHARS, FIRMWARE);
  put_ata_text(w, WORD_MODEL, MODEL_CHARS, model_text(disks_[disk]));
  w[WORD_MULTIPLE] = 0x8010;
  w[WORD_CAPABILITIES] = 0x0200;  // LBA
  w[WORD_VALID] = 1;
  // The capacity in whole cylinders, 2080 * 1008 = 2096640 sectors for 1 GiB, while the LBA count
  // below keeps all 2097152. Above 16383 cylinders only the LBA count still grows.
  set_double_word(w, WORD_CURRENT_CAPACITY, uint32_t{cylinders} * ATA_HEADS * ATA_SECTORS);
  set_double_word(w, WORD_LBA_SECTORS,
                  static_cast<uint32_t>(std::min<uint64_t>(sectors, ATA_MAX_LBA)));
  return w;
}

void FixedDisks::install_channel(uint16_t base, size_t first_disk) {
  auto channel = std::make_shared<Channel>();
  channel->first_disk = first_disk;
  // With three disks the second channel gets 3 - 2 = 1, a master alone.
  channel->disk_count = std::min<size_t>(2, disks_.size() - first_disk);
  channels_.push_back(channel);
  // The port handlers hold a plain reference, so the entry in channels_ has to keep the Channel
  // alive as long as the ports are in use.
  Channel& c = *channel;
  auto read = [&c, base](uint16_t port) -> uint8_t {
    const uint16_t reg = static_cast<uint16_t>(port - base);
    // Every register of an absent drive reads as all ones, like a bus that nothing drives; that is
    // how a program finds that there is no slave.
    if (!c.selected_present()) return ATA_FLOATING;
    switch (reg) {
      case 0: {
        if (!c.transferring) return 0;
        const uint16_t word = c.data[c.next_byte / 2];
        const auto byte = static_cast<uint8_t>(c.next_byte % 2 ? word >> 8 : word);
        // Taking the last byte ends the transfer and drops the data request bit; further reads of
        // the data port give 0.
        if (++c.next_byte == c.data.size() * 2) {
          c.transferring = false;
          c.status = ATA_READY | ATA_SEEK_DONE;
        }
        return byte;
      }
      case 1:
        return c.error;
      case 7:
        return c.status;
      default:
        return c.registers[reg];
    }
  };
  auto write = [this, &c, base](uint16_t port, uint8_t value) {
    const uint16_t reg = static_cast<uint16_t>(port - base);
    // Selecting a drive, even the same one again, abandons a transfer in progress. The value is
    // still stored below, so the register reads back.
    if (reg == 6) {
      c.selected = (value & DRIVE_HEAD_SLAVE) ? 1 : 0;
      c.transferring = false;
      c.status = ATA_READY | ATA_SEEK_DONE;
    }
    if (reg != 7) {
      c.registers[reg] = value;
      return;
    }
    if (!c.selected_present()) return;
    // Any other command, and a disk whose size the host does not give, leaves identity empty and
    // ends as an aborted command. Commands complete within this write, so the busy status is never
    // shown.
    const auto identity =
        value == ATA_IDENTIFY ? identify(c.first_disk + c.selected) : std::nullopt;
    if (!identity) {
      c.transferring = false;
      c.error = ATA_ABORTED;
      c.status = ATA_READY | ATA_ERROR;
      return;
    }
    c.data = *identity;
    c.next_byte = 0;
    c.transferring = true;
    c.error = 0;
    c.status = ATA_READY | ATA_SEEK_DONE | ATA_DATA_REQUEST;
  };
  // Exactly eight ports, so reg stays within 0 to 7 and is a valid index into registers.
  machine_.add_port(base, static_cast<uint16_t>(base + 7), read, write);
}

void FixedDisks::disk_service(Regs& r) {
  const auto fail = [&r](uint8_t status) {
    r.set_ah(status);
    r.carry = true;
  };
  const uint8_t function = r.ah();
  // Checked before the function is looked at, so a diskette number or a disk beyond the last fails
  // for every function, reset included.
  if (r.dl() < FIRST_HARD_DISK || r.dl() - FIRST_HARD_DISK >= static_cast<int>(disks_.size()))
    return fail(BAD_COMMAND);
  const size_t disk = r.dl() - FIRST_HARD_DISK;
  switch (function) {
    case 0x00:  // reset
    case 0x01:  // status of the last operation
    case 0x10:  // ready?
      r.set_ah(DISK_OK);
      r.carry = false;
      return;
    case 0x02:  // read: there are no sectors behind our disks
      // CL holds the sector number in its low six bits. Sectors count from 1, so number 0 gets a
      // different error from a sector that is merely not found.
      return fail((r.cl() & 0x3F) == 0 ? UNDEFINED_ERROR : SECTOR_NOT_FOUND);
    case 0x08: {
      const auto g = bios_geometry(disk);
      if (!g) return fail(NOT_READY);
      const uint32_t last_cylinder = g->cylinders - 1;
      // The last cylinder's number has ten bits: the low eight go into CH, the top two into bits 6
      // and 7 of CL above the sector count. 1024 cylinders give 1023 = 0x3FF, so CH and CL are
      // both 0xFF; 130 give CH 0x81 and CL 0x3F.
      r.set_ch(static_cast<uint8_t>(last_cylinder));
      r.set_cl(static_cast<uint8_t>(g->sectors | ((last_cylinder >> 2) & 0xC0)));
      r.set_dh(static_cast<uint8_t>(g->heads - 1));
      r.set_dl(static_cast<uint8_t>(disks_.size()));
      r.set_ah(DISK_OK);
      r.carry = false;
      return;
    }
    case 0x15: {
      const auto g = bios_geometry(disk);
      if (!g) return fail(NOT_READY);
      // At most 1024 * 255 * 63 = 16450560 = 0xFB0400, which fits in 32 bits and is returned as CX
      // 0x00FB and DX 0x0400.
      const uint32_t sectors = g->cylinders * g->heads * g->sectors;
      // On success AH is the drive type, not a status, so the caller has to tell failure by the
      // carry flag.
      r.set_ah(0x03);  // a fixed disk
      r.cx = static_cast<uint16_t>(sectors >> 16);
      r.dx = static_cast<uint16_t>(sectors);
      r.carry = false;
      return;
    }
    default:
      return fail(BAD_COMMAND);
  }
}

}  // namespace pc
