// Memory beyond the first megabyte, each kind switched on with a size:
//
// - BIOS extended memory (QIVO_EXTENDED, optionally kept in the host file
//   QIVO_EXTENDED_FILE so that it holds its contents from one run to the
//   next, as the RAM of a machine that is not switched off does):
//   interrupt 15h, 88h (size) and 87h (block move through a descriptor table).
// - An XMS driver (QIVO_XMS): multiplex 4300h/4310h and its far entry:
//   version, A20, largest free block, allocate, free, move, lock, handle
//   information, reallocate (the 16-bit functions of XMS 2.0).
// - An EMS manager (QIVO_EMS): the device EMMXXXX0 and interrupt 67h:
//   status, page frame, free pages, allocate, map, deallocate, version,
//   handle counts, save and restore of the mapping. The page frame at
//   E000:0000 shows the mapped pages themselves.
//
// The three are separate pools, as three memory boards would be.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc/machine/memory.h"
#include "pc/machine/regs.h"

namespace pc {

class MappedHostFile;

class Machine;

// "16M", "13000K", "640" (KB) into KB; false on anything else.
bool parse_size_kb(const std::string& text, uint32_t& kb);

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
