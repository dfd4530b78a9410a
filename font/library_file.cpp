/*
 * Opens, measures and reads font files through DOS handles, and gives the same read by offset over
 * bytes held in memory. Each handle from open_font_file belongs to the caller until it goes to
 * close_font_file; read_font_file_at seeks from the start, so earlier reads don't affect it.
 */
#include "font/detail/library_file.h"

#include <algorithm>

#include "pc/dos/dos.h"

namespace font {
namespace {

constexpr uint16_t DEVICE_BIT = 0x80;

}  // namespace

std::optional<uint16_t> open_font_file(pc::Dos& dos, std::string_view name) {
  if (name.empty()) return std::nullopt;
  pc::DosResult<uint16_t> opened = dos.open(name, pc::OpenMode::read);
  if (!opened.ok()) return std::nullopt;
  pc::DosResult<uint16_t> info = dos.device_info(opened.value);
  // A DOS device name can open like a file; the handle is closed here because the caller never
  // receives it.
  if (!info.ok() || (info.value & DEVICE_BIT) != 0) {
    dos.close(opened.value);
    return std::nullopt;
  }
  return opened.value;
}

void close_font_file(pc::Dos& dos, uint16_t handle) {
  dos.close(handle);
}

uint32_t font_file_length(pc::Dos& dos, uint16_t handle) {
  pc::DosResult<uint32_t> end = dos.seek(handle, 0, pc::SeekFrom::end);
  dos.seek(handle, 0, pc::SeekFrom::start);
  return end.ok() ? end.value : 0;
}

std::size_t read_font_file_at(pc::Dos& dos, uint16_t handle, uint32_t offset,
                              std::span<uint8_t> buffer) {
  if (offset > static_cast<uint32_t>(INT32_MAX)) return 0;
  if (!dos.seek(handle, static_cast<int32_t>(offset), pc::SeekFrom::start).ok()) return 0;
  std::size_t total = 0;
  while (total < buffer.size()) {
    // One read reports at most 65535 bytes, so larger buffers need several rounds.
    pc::DosResult<uint16_t> got = dos.read(handle, buffer.subspan(total));
    if (!got.ok() || got.value == 0) break;
    total += got.value;
  }
  return total;
}

}  // namespace font

namespace font {

std::size_t MemoryFontFile::read_at(uint32_t offset, std::span<uint8_t> buffer) {
  if (offset >= bytes_.size()) return 0;
  // The offset is below the size here, so the subtraction can't wrap.
  std::size_t n = std::min(buffer.size(), bytes_.size() - offset);
  std::copy_n(bytes_.begin() + offset, n, buffer.begin());
  return n;
}

}  // namespace font
