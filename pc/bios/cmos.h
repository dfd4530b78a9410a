// The CMOS of the real-time clock, through ports 70h (index) and 71h
// (data): the clock registers from the machine's clock and date (BCD, 24
// hours), the status registers, and the configuration bytes from the
// machine's set-up: diskette types, hard disks, equipment, base and extended
// memory, with the checksum over 10h-2Dh. Other bytes are RAM.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

class Machine;

class Cmos {
 public:
  // `extended_kb`: the memory above 1 MiB that the machine has.
  Cmos(Machine& machine, uint32_t extended_kb);

  uint8_t read(uint8_t index);
  void write(uint8_t index, uint8_t value);

 private:
  bool is_clock_register(uint8_t index) const;
  void update_checksum();

  Machine& machine_;
  std::array<uint8_t, 128> ram_{};
  uint8_t index_ = 0;
};

}  // namespace pc
