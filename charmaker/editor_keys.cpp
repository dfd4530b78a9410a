/*
 * Peeks before taking each further copy, so a different key stays waiting for the next call.
 */
#include "charmaker/editor_keys.h"

#include "common/console.h"

namespace charmaker {

uint16_t read_key_counted(qivo::Console& console, int& count) {
  uint16_t key = console.read_key(0);
  count = 1;
  while (console.read_key(1) == key) {
    console.read_key(0);
    ++count;
  }
  return key;
}

}  // namespace charmaker
