// BIOS extended memory (QIVO_EXTENDED, optionally kept in the host file
// QIVO_EXTENDED_FILE so that it holds its contents from one run to the
// next, as the RAM of a machine that is not switched off does): interrupt
// 15h, 88h (size) and 87h (block move through a descriptor table).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pc/machine/regs.h"

namespace pc {

class Machine;
class MappedHostFile;

class ExtendedMemory {
 public:
  static constexpr uint32_t MAX_KB = 15 * 1024;  // what 24-bit addresses reach

  // `backing_file` empty: the memory lives as long as the machine.
  ExtendedMemory(Machine& machine, uint32_t kb, const std::string& backing_file);
  ~ExtendedMemory();
  ExtendedMemory(const ExtendedMemory&) = delete;
  ExtendedMemory& operator=(const ExtendedMemory&) = delete;

  uint32_t size_kb() const { return kb_; }
  // Interrupt 15h functions 87h and 88h; false when `r` asks for another.
  bool service(Regs& r);
  // Copies between linear addresses: below 1 MiB the memory image, from
  // 1 MiB on the extended memory. False when a range is outside both.
  bool move(uint32_t from, uint32_t to, uint32_t count);

 private:
  uint8_t* byte_at(uint32_t linear);
  bool in_range(uint32_t linear, uint32_t count) const;

  Machine& machine_;
  uint32_t kb_;
  uint8_t* bytes_ = nullptr;
  std::vector<uint8_t> owned_;
  std::unique_ptr<MappedHostFile> mapped_;
};

}  // namespace pc
