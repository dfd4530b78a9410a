// A character device: CON, NUL, PRN/LPT1, AUX, and the devices that the
// BIOS side offers (the printer port, EMMXXXX0) for DOS to open by name.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

class CharDevice {
 public:
  virtual ~CharDevice() = default;
  virtual size_t read(uint8_t* buffer, size_t size) = 0;
  // Returns the number of bytes taken.
  virtual size_t write(const uint8_t* buffer, size_t size) = 0;
  virtual uint16_t info() const = 0;  // IOCTL device word
};

}  // namespace pc
