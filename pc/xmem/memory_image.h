// Reads and writes of the memory image by linear address, for the block
// moves of extended memory and XMS.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "pc/machine/memory.h"

namespace pc::memory_image {

inline constexpr uint32_t ONE_MEGABYTE = 0x100000;
inline constexpr uint32_t IMAGE_END = static_cast<uint32_t>(Memory::SIZE);

// Reads and writes of the memory image by linear address, through the
// devices mapped there (a block moved to A000h reaches the VGA). Pieces
// that stay inside one segment go through Memory's block copies, which take
// the fast way when no device lies in them.
inline constexpr size_t PIECE = 0x8000;

inline FarPtr normalised(uint32_t linear) {
  uint16_t segment = static_cast<uint16_t>(std::min<uint32_t>(linear >> 4, 0xFFFF));
  return FarPtr{segment, static_cast<uint16_t>(linear - uint32_t{segment} * 16)};
}
inline void image_read(Memory& m, uint32_t linear, std::span<uint8_t> out) {
  for (size_t at = 0; at < out.size(); at += PIECE)
    m.read(normalised(linear + static_cast<uint32_t>(at)),
           out.subspan(at, std::min(PIECE, out.size() - at)));
}
inline void image_write(Memory& m, uint32_t linear, std::span<const uint8_t> in) {
  for (size_t at = 0; at < in.size(); at += PIECE)
    m.write(normalised(linear + static_cast<uint32_t>(at)),
            in.subspan(at, std::min(PIECE, in.size() - at)));
}
inline uint32_t linear_of(uint32_t segment_offset) {
  return ((segment_offset >> 16) << 4) + (segment_offset & 0xFFFF);
}

}  // namespace pc::memory_image
