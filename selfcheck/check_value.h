// The 16-bit check value of a delivered file: the low 16 bits of its length
// with every big-endian 16-bit word of its content XORed in. The build
// computes it for the table, QIVOCHK for the installed file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace selfcheck {

// Files are folded in pieces of this many bytes.
inline constexpr size_t CHECK_PIECE_SIZE = 2048;

// value XOR every 16-bit word of the bytes, first byte high; an odd last
// byte is the high byte of a word whose low byte is 0.
uint16_t fold_check_value(const uint8_t* bytes, size_t count, uint16_t value);

// The value a file starts with before its content is folded in.
constexpr uint16_t initial_check_value(uint64_t length) {
  return static_cast<uint16_t>(length & 0xFFFF);
}

}  // namespace selfcheck
