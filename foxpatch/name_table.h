// The table of five program names inside a FoxBASE+ executable and its
// resource file: where it lies, how its slots are found, and how a name is
// put into a slot.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace foxpatch {

inline constexpr int SLOT_COUNT = 5;
// Bytes read from the table's offset to find the slots.
inline constexpr size_t TABLE_READ_SIZE = 1024;

// The two FoxBASE+ 2.1 executables, known by their exact length.
struct KnownExecutable {
  uint32_t length;
  uint32_t table_offset;
};
inline constexpr std::array<KnownExecutable, 2> KNOWN_EXECUTABLES = {{
    {249872, 226504},
    {256000, 232506},
}};
inline constexpr uint32_t RESOURCE_TABLE_OFFSET = 9301;

// The table offset of an executable of this length, or nothing.
std::optional<uint32_t> table_offset_for_length(uint64_t length);

// One slot: its name, and its length (name, NUL and the NUL bytes up to the
// next slot's first character), from the start of the table.
struct NameSlot {
  size_t start = 0;
  std::string name;
  size_t length = 0;
};

// The five slots of a table read from its offset; nothing when the bytes do
// not hold five NUL-terminated names.
std::optional<std::array<NameSlot, SLOT_COUNT>> find_slots(std::string_view table);

// A name fits a slot when the slot is longer than the name (name and NUL).
constexpr bool name_fits(const NameSlot& slot, std::string_view name) {
  return slot.length > name.size();
}

// Clears the slot in the file's bytes and writes the name with its NUL at
// its start; `table_offset` is where the table lies in the file.
void put_name(std::vector<uint8_t>& file, size_t table_offset, const NameSlot& slot,
              std::string_view name);

}  // namespace foxpatch
