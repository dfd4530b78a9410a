/*
 * Polls with read_key(1), idling the machine between polls, then fetches the key with read_key(0).
 */
#include "calendar/info_screen.h"

#include "common/console.h"
#include "pc/machine/machine.h"

namespace calendar {

std::uint16_t take_key(qivo::Console& con) {
  con.flush_keys();
  while (con.read_key(1) == 0) con.machine().idle();
  const std::uint16_t key = con.read_key(0);
  con.flush_keys();
  return key;
}

}  // namespace calendar
