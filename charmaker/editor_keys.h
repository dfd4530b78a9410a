// Keys of the editing screen with their repeat count: a held key fills the
// BIOS key buffer with the same word, and every waiting copy is one more
// step of the change, so holding a key speeds it up.
#pragma once

#include <cstdint>

namespace qivo {
class Console;
}  // namespace qivo

namespace charmaker {

// Waits for a key from the key buffer and takes the identical words that
// are already waiting; `count` (at least 1) says how many there were.
uint16_t read_key_counted(qivo::Console& console, int& count);

}  // namespace charmaker
