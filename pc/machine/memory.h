// The real-mode address space of the machine: 1 MiB plus the 64 KiB above it
// that segment FFFF reaches, far pointers, and the DOS memory blocks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace pc {

// A real-mode address: segment and offset, linear = segment * 16 + offset.
struct FarPtr {
  uint16_t segment = 0;
  uint16_t offset = 0;

  constexpr uint32_t linear() const { return (uint32_t{segment} << 4) + offset; }
  constexpr bool is_null() const { return segment == 0 && offset == 0; }
  // Moves the offset, wrapping inside the segment as the CPU does.
  constexpr FarPtr operator+(int delta) const {
    return FarPtr{segment, static_cast<uint16_t>(offset + delta)};
  }
  constexpr bool operator==(const FarPtr&) const = default;
  // The 32-bit form stored in memory and in the interrupt table:
  // offset in the low word, segment in the high word.
  constexpr uint32_t packed() const { return (uint32_t{segment} << 16) | offset; }
  static constexpr FarPtr unpack(uint32_t v) {
    return FarPtr{static_cast<uint16_t>(v >> 16), static_cast<uint16_t>(v & 0xFFFF)};
  }
};

// Fields of the BIOS data area (segment 0x40) that the programs read.
namespace bda {
constexpr uint16_t SEGMENT = 0x0040;
constexpr uint16_t EQUIPMENT = 0x10;           // word
constexpr uint16_t MEMORY_SIZE_KB = 0x13;      // word
constexpr uint16_t SHIFT_STATE = 0x17;         // word
constexpr uint16_t KEY_HEAD = 0x1A;            // word, offset from segment 0x40
constexpr uint16_t KEY_TAIL = 0x1C;            // word
constexpr uint16_t KEY_BUFFER_DEFAULT = 0x1E;  // 16 words
constexpr uint16_t VIDEO_MODE = 0x49;          // byte
constexpr uint16_t COLUMNS = 0x4A;             // word
constexpr uint16_t PAGE_SIZE = 0x4C;           // word
constexpr uint16_t PAGE_START = 0x4E;          // word
constexpr uint16_t CURSOR_POSITIONS = 0x50;    // 8 words, column low, row high
constexpr uint16_t CURSOR_SHAPE = 0x60;        // word
constexpr uint16_t ACTIVE_PAGE = 0x62;         // byte
constexpr uint16_t CRTC_PORT = 0x63;           // word
constexpr uint16_t TICK_COUNT = 0x6C;          // dword
constexpr uint16_t TICK_ROLLOVER = 0x70;       // byte
constexpr uint16_t BREAK_FLAG = 0x71;          // byte
constexpr uint16_t HARD_DISK_COUNT = 0x75;     // byte
constexpr uint16_t PRINTER_TIMEOUTS = 0x78;    // 4 bytes
constexpr uint16_t KEY_BUFFER_START = 0x80;    // word
constexpr uint16_t KEY_BUFFER_END = 0x82;      // word
constexpr uint16_t ROWS = 0x84;                // byte, rows - 1
constexpr uint16_t CHAR_HEIGHT = 0x85;         // word
}  // namespace bda

// Segments of the fixed areas of the address space.
constexpr uint16_t VGA_SEGMENT = 0xA000;
constexpr uint16_t TEXT_SEGMENT = 0xB800;
constexpr uint16_t ROM_SEGMENT = 0xF000;

// A device that answers for addresses of the memory image: the VGA window
// at A000h, or a BIOS field whose value is brought up to date when a program
// reads it (the tick count, the key buffer head).
class MemoryDevice {
 public:
  virtual ~MemoryDevice() = default;
  // The byte a program reads; `stored` is what the image holds there.
  virtual uint8_t read(uint32_t address, uint8_t stored) = 0;
  // Returns true when the byte is to be stored in the image as well.
  virtual bool write(uint32_t address, uint8_t value) = 0;
};

class Memory {
 public:
  static constexpr size_t SIZE = (1u << 20) + 0x10000;

  Memory();

  uint8_t peek8(FarPtr p) const {
    uint32_t a = p.linear();
    return mapped_pages_[a >> PAGE_SHIFT] ? device_read(a) : bytes_[a];
  }
  uint16_t peek16(FarPtr p) const {
    // Two plain bytes within the segment, the common case, read at once.
    const uint32_t a = p.linear();
    if (p.offset != 0xFFFF && !mapped_pages_[a >> PAGE_SHIFT] &&
        !mapped_pages_[(a + 1) >> PAGE_SHIFT])
      return static_cast<uint16_t>(bytes_[a] | (bytes_[a + 1] << 8));
    return peek16_bytewise(p);
  }
  uint32_t peek32(FarPtr p) const;
  void poke8(FarPtr p, uint8_t v) {
    uint32_t a = p.linear();
    if (mapped_pages_[a >> PAGE_SHIFT])
      device_write(a, v);
    else
      bytes_[a] = v;
  }
  void poke16(FarPtr p, uint16_t v);
  void poke32(FarPtr p, uint32_t v);

  // Byte blocks; the offset wraps inside the segment like the CPU's string
  // instructions would.
  void read(FarPtr p, std::span<uint8_t> out) const;
  void write(FarPtr p, std::span<const uint8_t> in);
  void fill(FarPtr p, uint8_t value, size_t count);
  // A NUL-terminated string, at most max_length bytes.
  std::string read_string(FarPtr p, size_t max_length = 65535) const;
  void write_string(FarPtr p, std::string_view s, bool terminate = true);

  // Direct access for devices (video memory); programs use the calls above.
  // It bypasses mapped devices.
  uint8_t* linear(uint32_t address) { return &bytes_[address]; }
  const uint8_t* linear(uint32_t address) const { return &bytes_[address]; }

  // Lets a device answer for the linear addresses first..last (inclusive);
  // later mappings win where they overlap. A device is never re-entered:
  // what it reads and writes of the image itself goes straight to the bytes.
  void map_device(uint32_t first, uint32_t last, MemoryDevice* device);
  void unmap_device(MemoryDevice* device);

 private:
  // Pages of 256 bytes keep the interrupt vectors (read on every interrupt)
  // apart from the BIOS data area's devices above them.
  static constexpr int PAGE_SHIFT = 8;
  static constexpr size_t PAGE_COUNT = (SIZE >> PAGE_SHIFT) + 1;
  struct Mapping {
    uint32_t first, last;
    MemoryDevice* device;
  };
  // True when a block neither wraps inside its segment nor reaches a device.
  bool plain_block(FarPtr p, size_t size) const;
  uint8_t device_read(uint32_t address) const;
  uint16_t peek16_bytewise(FarPtr p) const;
  void device_write(uint32_t address, uint8_t value);
  MemoryDevice* device_at(uint32_t address) const;
  void update_pages();

  // calloc: a block this large comes as fresh pages the host has zeroed,
  // touched only where the machine uses them, so start-up writes no MiB.
  struct FreeBytes {
    void operator()(uint8_t* bytes) const { std::free(bytes); }
  };
  std::unique_ptr<uint8_t[], FreeBytes> bytes_;
  std::vector<Mapping> mappings_;
  std::array<bool, PAGE_COUNT> mapped_pages_{};
  mutable bool in_device_ = false;
};

// DOS memory blocks in paragraphs (16 bytes) between the first free segment
// and the top of conventional memory, first fit like DOS.
class DosMemory {
 public:
  DosMemory(uint16_t first_segment, uint16_t end_segment);

  struct Result {
    uint16_t error = 0;    // 0 or DOS error 7, 8, 9
    uint16_t segment = 0;  // the block
    uint16_t largest = 0;  // on error 8: the largest free block in paragraphs
  };
  Result allocate(uint16_t paragraphs, uint16_t owner);
  uint16_t free(uint16_t segment);  // 0 or error 9
  Result resize(uint16_t segment, uint16_t paragraphs);
  uint16_t largest_free() const;
  void free_owned_by(uint16_t owner);
  void set_owner(uint16_t segment, uint16_t owner);
  uint16_t owner_of(uint16_t segment) const;
  uint16_t size_of(uint16_t segment) const;  // paragraphs, 0 when not a block

 private:
  struct Block {
    uint16_t paragraphs;
    uint16_t owner;
  };
  uint16_t first_;
  uint16_t end_;
  std::map<uint16_t, Block> blocks_;  // allocated blocks by segment
};

}  // namespace pc
