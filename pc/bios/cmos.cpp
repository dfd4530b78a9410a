#include "pc/bios/cmos.h"

#include <algorithm>

#include "pc/machine/clock.h"
#include "pc/machine/machine.h"

namespace pc {
namespace {

constexpr uint8_t SECONDS = 0x00, MINUTES = 0x02, HOURS = 0x04, WEEKDAY = 0x06, DAY = 0x07,
                  MONTH = 0x08, YEAR = 0x09, STATUS_A = 0x0A, STATUS_B = 0x0B, STATUS_C = 0x0C,
                  STATUS_D = 0x0D, DISKETTES = 0x10, HARD_DISKS = 0x12, EQUIPMENT = 0x14,
                  BASE_LOW = 0x15, BASE_HIGH = 0x16, EXTENDED_LOW = 0x17, EXTENDED_HIGH = 0x18,
                  DISK0_TYPE = 0x19, DISK1_TYPE = 0x1A, CHECKSUM_HIGH = 0x2E, CHECKSUM_LOW = 0x2F,
                  DETECTED_LOW = 0x30, DETECTED_HIGH = 0x31, CENTURY = 0x32;
constexpr uint8_t DISKETTE144 = 4;
constexpr uint8_t USER_DEFINED_DISK_TYPE = 47;

// Packs the last two decimal digits, tens in the high nibble: 59 becomes 0x59. Hundreds are lost,
// so a full year has to be split first.
uint8_t bcd(int value) {
  return static_cast<uint8_t>(((value / 10) % 10) << 4 | (value % 10));
}

}  // namespace

Cmos::Cmos(Machine& machine, uint32_t extended_kb) : machine_(machine) {
  const MachineConfig& config = machine.config();
  auto has_drive = [&config](char letter) {
    return std::any_of(config.drives.begin(), config.drives.end(),
                       [letter](const DriveMapping& d) { return d.letter == letter; });
  };
  const bool a = has_drive('A'), b = has_drive('B');
  ram_[STATUS_A] = 0x26;  // 32.768 kHz time base, 1024 Hz rate
  ram_[STATUS_B] = 0x02;  // 24 hours, BCD
  ram_[STATUS_D] = 0x80;  // the battery is good
  ram_[DISKETTES] = static_cast<uint8_t>((a ? DISKETTE144 << 4 : 0) | (b ? DISKETTE144 : 0));
  const uint8_t disks = machine.memory().peek8(FarPtr{bda::SEGMENT, bda::HARD_DISK_COUNT});
  // One nibble for each disk, the first in the high one. F means that the type is in DISK0_TYPE or
  // DISK1_TYPE, so two disks give 0xFF.
  ram_[HARD_DISKS] = static_cast<uint8_t>((disks >= 1 ? 0xF0 : 0) | (disks >= 2 ? 0x0F : 0));
  ram_[DISK0_TYPE] = disks >= 1 ? USER_DEFINED_DISK_TYPE : 0;
  ram_[DISK1_TYPE] = disks >= 2 ? USER_DEFINED_DISK_TYPE : 0;
  const int diskettes = (a ? 1 : 0) + (b ? 1 : 0);
  ram_[EQUIPMENT] =
      static_cast<uint8_t>((diskettes > 0 ? 0x01 : 0) | (diskettes > 1 ? 0x40 : 0));  // VGA: 00
  const uint16_t base_kb = 640;
  ram_[BASE_LOW] = static_cast<uint8_t>(base_kb);
  ram_[BASE_HIGH] = static_cast<uint8_t>(base_kb >> 8);
  // Capped because the cast alone would wrap: 65536 KB would read as 0.
  const uint16_t ext = static_cast<uint16_t>(std::min<uint32_t>(extended_kb, 0xFFFF));
  ram_[EXTENDED_LOW] = ram_[DETECTED_LOW] = static_cast<uint8_t>(ext);
  ram_[EXTENDED_HIGH] = ram_[DETECTED_HIGH] = static_cast<uint8_t>(ext >> 8);
  // The constructor fills ram_ directly, not through write(), so the sum has to be taken after the
  // last of these bytes.
  update_checksum();
  machine.add_port(
      0x70, 0x71, [this](uint16_t port) -> uint8_t { return port == 0x71 ? read(index_) : 0xFF; },
      [this](uint16_t port, uint8_t value) {
        if (port == 0x70)
          index_ = static_cast<uint8_t>(value & 0x7F);  // bit 7 masks the NMI
        else
          write(index_, value);
      });
}

// Status C is included so that it reads 0 and ignores writes. The alarm registers between the time
// fields are not, and stay RAM.
bool Cmos::is_clock_register(uint8_t index) const {
  return index == SECONDS || index == MINUTES || index == HOURS ||
         (index >= WEEKDAY && index <= YEAR) || index == CENTURY || index == STATUS_C;
}

void Cmos::update_checksum() {
  // Thirty bytes add up to at most 7650, so two bytes hold the sum. Unlike the memory sizes it is
  // stored high byte first.
  unsigned sum = 0;
  for (uint8_t i = DISKETTES; i < CHECKSUM_HIGH; ++i) sum += ram_[i];
  ram_[CHECKSUM_HIGH] = static_cast<uint8_t>(sum >> 8);
  ram_[CHECKSUM_LOW] = static_cast<uint8_t>(sum);
}

uint8_t Cmos::read(uint8_t index) {
  index &= 0x7F;
  if (!is_clock_register(index)) return ram_[index];
  RealTimeClock& clock = machine_.real_time_clock();
  switch (index) {
    case SECONDS:
      return bcd(clock.time().second);
    case MINUTES:
      return bcd(clock.time().minute);
    case HOURS:
      return bcd(clock.time().hour);
    case WEEKDAY:
      return bcd(clock.weekday() + 1);  // 1 = Sunday
    case DAY:
      return bcd(clock.date().day);
    case MONTH:
      return bcd(clock.date().month);
    case YEAR:
      return bcd(clock.date().year % 100);
    case CENTURY:
      return bcd(clock.date().year / 100);
    default:
      return 0;  // status C: no interrupt pending
  }
}

void Cmos::write(uint8_t index, uint8_t value) {
  index &= 0x7F;
  // The clock runs from the host (or the virtual clock); setting it is ignored.
  if (is_clock_register(index) || index == STATUS_D) return;
  ram_[index] = value;
  if (index >= DISKETTES && index < CHECKSUM_HIGH) update_checksum();
}

}  // namespace pc
