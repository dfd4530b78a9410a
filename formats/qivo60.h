// QIVO60.DAT, the editor's data file beside its program: records of 80
// bytes. The toolbox writes the display settings into record 2 and reads the
// list of key names at byte 3040; the rest of the file is the editor's and
// is never touched.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pc {
class Stream;
}

namespace formats {

inline constexpr const char* QIVO60_FILE_NAME = "QIVO60.DAT";
inline constexpr int QIVO60_RECORD_SIZE = 80;

// The display settings: offsets within record 2.
inline constexpr int DISPLAY_SETTINGS_RECORD = 2;
inline constexpr int SETTING_TEXT_ROWS = 0;  // rows of the Chinese screen - 1
inline constexpr int SETTING_SYSTEM_TYPE = 1;
inline constexpr int SETTING_COLOUR = 2;
inline constexpr int SETTING_ADAPTER = 57;
inline constexpr int SETTING_CHARACTER_CARD = 63;

// The file position of a byte of a record (records counted from 1).
constexpr long qivo60_position(int record, int offset) {
  return static_cast<long>(record - 1) * QIVO60_RECORD_SIZE + offset;
}

// The key-name list: a 16-bit little-endian length n at this offset, then n
// bytes of names, each ended by a NUL, numbered from 1.
inline constexpr long KEY_NAMES_OFFSET = 3040;
// The name that loading writes over the list's last byte, so that it
// becomes the last name.
inline constexpr const char* KEY_NAME_WAIT = "Wait";

// Names as they stand in the file, without the name loading adds.
std::vector<std::string> parse_key_names(std::span<const uint8_t> table);

// The bytes of a key-name list (length word and names) for `names`; an
// extra NUL after the last one is the place loading writes "Wait" into.
std::vector<uint8_t> encode_key_names(const std::vector<std::string>& names);

// Reads the list from a QIVO60.DAT stream: the names, with "Wait" written
// from the list's last byte on as loading does. Nothing when the file ends
// before the length word or the list is empty; a list cut short by the end
// of the file keeps what is there.
std::optional<std::vector<std::string>> read_key_names(pc::Stream& stream);
// The same from the bytes of the list (without the length word).
std::vector<std::string> load_key_names(std::span<const uint8_t> table);

}  // namespace formats
