#include "pc/bios/cmos.h"

#include <algorithm>

#include "pc/dos/dos.h"
#include "pc/machine/machine.h"

namespace pc {
namespace {

constexpr uint8_t kSeconds = 0x00, kMinutes = 0x02, kHours = 0x04, kWeekday = 0x06, kDay = 0x07,
                  kMonth = 0x08, kYear = 0x09, kStatusA = 0x0A, kStatusB = 0x0B, kStatusC = 0x0C,
                  kStatusD = 0x0D, kDiskettes = 0x10, kHardDisks = 0x12, kEquipment = 0x14,
                  kBaseLow = 0x15, kBaseHigh = 0x16, kExtendedLow = 0x17, kExtendedHigh = 0x18,
                  kDisk0Type = 0x19, kDisk1Type = 0x1A, kChecksumHigh = 0x2E, kChecksumLow = 0x2F,
                  kDetectedLow = 0x30, kDetectedHigh = 0x31, kCentury = 0x32;
constexpr uint8_t kDiskette144 = 4;
constexpr uint8_t kUserDefinedDiskType = 47;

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
  ram_[kStatusA] = 0x26;  // 32.768 kHz time base, 1024 Hz rate
  ram_[kStatusB] = 0x02;  // 24 hours, BCD
  ram_[kStatusD] = 0x80;  // the battery is good
  ram_[kDiskettes] = static_cast<uint8_t>((a ? kDiskette144 << 4 : 0) | (b ? kDiskette144 : 0));
  const uint8_t disks = machine.memory().peek8(FarPtr{bda::kSegment, bda::kHardDiskCount});
  ram_[kHardDisks] = static_cast<uint8_t>((disks >= 1 ? 0xF0 : 0) | (disks >= 2 ? 0x0F : 0));
  ram_[kDisk0Type] = disks >= 1 ? kUserDefinedDiskType : 0;
  ram_[kDisk1Type] = disks >= 2 ? kUserDefinedDiskType : 0;
  const int diskettes = (a ? 1 : 0) + (b ? 1 : 0);
  ram_[kEquipment] =
      static_cast<uint8_t>((diskettes > 0 ? 0x01 : 0) | (diskettes > 1 ? 0x40 : 0));  // VGA: 00
  const uint16_t base_kb = 640;
  ram_[kBaseLow] = static_cast<uint8_t>(base_kb);
  ram_[kBaseHigh] = static_cast<uint8_t>(base_kb >> 8);
  const uint16_t ext = static_cast<uint16_t>(std::min<uint32_t>(extended_kb, 0xFFFF));
  ram_[kExtendedLow] = ram_[kDetectedLow] = static_cast<uint8_t>(ext);
  ram_[kExtendedHigh] = ram_[kDetectedHigh] = static_cast<uint8_t>(ext >> 8);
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

bool Cmos::is_clock_register(uint8_t index) const {
  return index == kSeconds || index == kMinutes || index == kHours ||
         (index >= kWeekday && index <= kYear) || index == kCentury || index == kStatusC;
}

void Cmos::update_checksum() {
  unsigned sum = 0;
  for (uint8_t i = kDiskettes; i < kChecksumHigh; ++i) sum += ram_[i];
  ram_[kChecksumHigh] = static_cast<uint8_t>(sum >> 8);
  ram_[kChecksumLow] = static_cast<uint8_t>(sum);
}

uint8_t Cmos::read(uint8_t index) {
  index &= 0x7F;
  if (!is_clock_register(index)) return ram_[index];
  Dos& dos = machine_.dos();
  switch (index) {
    case kSeconds:
      return bcd(dos.time().second);
    case kMinutes:
      return bcd(dos.time().minute);
    case kHours:
      return bcd(dos.time().hour);
    case kWeekday:
      return bcd(dos.weekday() + 1);  // 1 = Sunday
    case kDay:
      return bcd(dos.date().day);
    case kMonth:
      return bcd(dos.date().month);
    case kYear:
      return bcd(dos.date().year % 100);
    case kCentury:
      return bcd(dos.date().year / 100);
    default:
      return 0;  // status C: no interrupt pending
  }
}

void Cmos::write(uint8_t index, uint8_t value) {
  index &= 0x7F;
  // The clock runs from the host (or the virtual clock); setting it is ignored.
  if (is_clock_register(index) || index == kStatusD) return;
  ram_[index] = value;
  if (index >= kDiskettes && index < kChecksumHigh) update_checksum();
}

}  // namespace pc
