// An XMS driver (QIVO_XMS): multiplex 4300h/4310h and its far entry:
// version, A20, largest free block, allocate, free, move, lock, handle
// information, reallocate (the 16-bit functions of XMS 2.0).
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "pc/machine/memory.h"
#include "pc/machine/regs.h"

namespace pc {

class Machine;

class XmsDriver {
 public:
  static constexpr int HANDLES = 32;

  XmsDriver(Machine& machine, uint32_t kb);
  FarPtr entry() const { return entry_; }
  uint32_t free_kb() const;
  // The far entry: function in AH.
  void call(Regs& r);

 private:
  struct Block {
    std::vector<uint8_t> bytes;
    uint8_t locks = 0;
  };
  void move(Regs& r);
  uint8_t* address(uint16_t handle, uint32_t offset, uint32_t length, bool& ok);

  Machine& machine_;
  uint32_t kb_;
  FarPtr entry_;
  std::map<uint16_t, Block> blocks_;
};

}  // namespace pc
