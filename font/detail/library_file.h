// Reading font files through DOS: read-only opens that refuse devices, and
// bounded positioned reads. The files are opened while the client is the
// running program, so the handles belong to the client.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace pc {
class Dos;
}

namespace font {

// Opens a font file read-only. A name that DOS resolves to a device (CON,
// NUL, a printer) is no font file: reading it could wait for the keyboard,
// so it counts as not found.
std::optional<uint16_t> open_font_file(pc::Dos& dos, std::string_view name);

void close_font_file(pc::Dos& dos, uint16_t handle);

// The file's length in bytes (0 when DOS cannot tell); leaves the file
// position at the start.
uint32_t font_file_length(pc::Dos& dos, uint16_t handle);

// Reads up to buffer.size() bytes at `offset`; returns the bytes read (fewer
// at the end of the file, 0 on an error).
std::size_t read_font_file_at(pc::Dos& dos, uint16_t handle, uint32_t offset,
                              std::span<uint8_t> buffer);

}  // namespace font
