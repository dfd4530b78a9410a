// Reading font files through DOS: read-only opens that refuse devices, and
// bounded positioned reads. The files are opened while the client is the
// running program, so the handles belong to the client.
//
// The readers see a library as a `FontFile`: positioned reads that may come
// back short, and a length. The service hands them the open DOS file; tests
// and fuzzers hand them bytes in memory.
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

// A library as the readers see it.
class FontFile {
 public:
  virtual ~FontFile() = default;
  // Up to buffer.size() bytes at `offset`; the count read (short at the end).
  virtual std::size_t read_at(uint32_t offset, std::span<uint8_t> buffer) = 0;
  virtual uint32_t length() = 0;
};

// An open file of the machine's DOS.
class DosFontFile : public FontFile {
 public:
  DosFontFile(pc::Dos& dos, uint16_t handle) : dos_(dos), handle_(handle) {}
  std::size_t read_at(uint32_t offset, std::span<uint8_t> buffer) override {
    return read_font_file_at(dos_, handle_, offset, buffer);
  }
  uint32_t length() override { return font_file_length(dos_, handle_); }

 private:
  pc::Dos& dos_;
  uint16_t handle_;
};

// Bytes in memory standing for a file (tests, fuzzers, builders' checks).
class MemoryFontFile : public FontFile {
 public:
  explicit MemoryFontFile(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  std::size_t read_at(uint32_t offset, std::span<uint8_t> buffer) override;
  uint32_t length() override { return static_cast<uint32_t>(bytes_.size()); }

 private:
  std::span<const uint8_t> bytes_;
};

}  // namespace font
