// An EMS manager (QIVO_EMS): the device EMMXXXX0 and interrupt 67h:
// status, page frame, free pages, allocate, map, deallocate, version,
// handle counts, save and restore of the mapping. The page frame at
// E000:0000 shows the mapped pages themselves.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "pc/machine/memory.h"
#include "pc/machine/regs.h"

namespace pc {

class Machine;

class EmsManager : public MemoryDevice {
 public:
  static constexpr uint16_t FRAME_SEGMENT = 0xE000;
  static constexpr uint32_t PAGE_SIZE = 16 * 1024;
  static constexpr int PHYSICAL_PAGES = 4;
  static constexpr int HANDLES = 255;

  EmsManager(Machine& machine, uint32_t kb);
  ~EmsManager() override;
  EmsManager(const EmsManager&) = delete;
  EmsManager& operator=(const EmsManager&) = delete;

  uint16_t free_pages() const;
  // Interrupt 67h.
  void service(Regs& r);

  // MemoryDevice: the page frame.
  uint8_t read(uint32_t address, uint8_t stored) override;
  bool write(uint32_t address, uint8_t value) override;

 private:
  struct Mapping {
    uint16_t handle = 0;
    uint16_t page = 0xFFFF;  // none
  };
  uint8_t* frame_byte(uint32_t address);
  uint8_t allocate(uint16_t pages, uint16_t& handle);
  uint8_t map(uint8_t physical, uint16_t logical, uint16_t handle);
  uint8_t deallocate(uint16_t handle);

  Machine& machine_;
  uint16_t total_pages_;
  std::map<uint16_t, std::vector<std::vector<uint8_t>>> handles_;
  std::array<Mapping, PHYSICAL_PAGES> frame_{};
  std::map<uint16_t, std::array<Mapping, PHYSICAL_PAGES>> saved_maps_;
};

}  // namespace pc
