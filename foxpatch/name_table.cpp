/*
 * Finds the five program names in a FoxBASE+ file's table and overwrites one of them in memory.
 * Slot positions count from the start of the table, so put_name must get the same offset at which
 * the table for find_slots was read.
 */
#include "foxpatch/name_table.h"

#include <algorithm>

namespace foxpatch {

// An exact match is needed, because the length is all that tells where the table lies.
std::optional<uint32_t> table_offset_for_length(uint64_t length) {
  for (const KnownExecutable& known : KNOWN_EXECUTABLES) {
    if (known.length == length) return known.table_offset;
  }
  return std::nullopt;
}

std::optional<std::array<NameSlot, SLOT_COUNT>> find_slots(std::string_view table) {
  std::array<NameSlot, SLOT_COUNT> slots;
  size_t pos = 0;
  for (NameSlot& slot : slots) {
    slot.start = pos;
    const size_t end = table.find('\0', pos);
    // An empty name, or one with no NUL before the bytes end, rejects the whole table.
    if (end == std::string_view::npos || end == pos) return std::nullopt;
    slot.name = std::string(table.substr(pos, end - pos));
    pos = end;
    while (pos < table.size() && table[pos] == '\0') ++pos;
    // The padding counts as room: "DBASE.EXE" and one NUL make 10. The last slot ends at the first
    // byte that is not NUL, or with the bytes read.
    slot.length = pos - slot.start;
  }
  return slots;
}

void put_name(std::vector<uint8_t>& file, size_t table_offset, const NameSlot& slot,
              std::string_view name) {
  const size_t start = table_offset + slot.start;
  const size_t end = std::min(file.size(), start + slot.length);
  // Clearing the whole slot leaves no tail of a longer old name and supplies the new name's NUL.
  // That NUL exists only if the name is shorter than the slot, so name_fits has to be asked first.
  for (size_t i = start; i < end; ++i) file[i] = 0;
  for (size_t i = 0; i < name.size() && start + i < end; ++i) {
    file[start + i] = static_cast<uint8_t>(name[i]);
  }
}

}  // namespace foxpatch
