/*
 * Folds bytes into a 16-bit XOR value; a long input may be folded in pieces if all but the last
 * have even length.
 */
#include "selfcheck/check_value.h"

namespace selfcheck {

uint16_t fold_check_value(const uint8_t* bytes, size_t count, uint16_t value) {
  size_t i = 0;
  for (; i + 1 < count; i += 2) {
    value = static_cast<uint16_t>(value ^ ((bytes[i] << 8) | bytes[i + 1]));
  }
  if (i < count) value = static_cast<uint16_t>(value ^ (bytes[i] << 8));
  return value;
}

}  // namespace selfcheck
