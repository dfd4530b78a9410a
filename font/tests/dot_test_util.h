// Miniature dot-matrix libraries for the readers' tests: a few glyphs at
// the offsets their family keeps them, the rest zero.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "font/detail/library_file.h"
#include "font/detail/reader_catalogue.h"
#include "font/detail/service_state.h"

namespace dot_test {

// A recognisable glyph: byte i is `seed` + i (never 0 for small seeds).
inline std::vector<uint8_t> pattern(std::size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i);
  return bytes;
}

struct Library {
  std::vector<uint8_t> bytes;
  void put(std::size_t offset, const std::vector<uint8_t>& data) {
    if (bytes.size() < offset + data.size()) bytes.resize(offset + data.size());
    std::copy(data.begin(), data.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
  }
};

struct ReadResult {
  std::optional<font::DotGlyph> glyph;
  std::vector<uint8_t> work;
};

// Reads through the reader the catalogue names for the library and family.
inline ReadResult read(const Library& library, font::DotLibraryFile open, int library_number,
                       uint16_t code, int size_class, int typeface = 0) {
  font::MemoryFontFile file(library.bytes);
  font::DotSource source{file, open};
  font::DotReadRequest request;
  request.char_code = code;
  request.typeface = typeface;
  request.library = library_number;
  request.size_class = size_class;
  ReadResult r;
  r.work.assign(font::WORK_AREA_SIZE, 0xEE);  // stale bytes the reader must clear
  const font::DotReader* reader = font::dot_reader_for(library_number, open.driver);
  if (reader) r.glyph = reader->read(source, request, r.work);
  return r;
}

inline std::vector<uint8_t> first(const std::vector<uint8_t>& v, std::size_t n) {
  return {v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n)};
}

}  // namespace dot_test
