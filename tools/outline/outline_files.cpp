/*
 * Packs per-glyph byte strings into library images that hold an index at the front and the glyph
 * data behind it. The builders size a zeroed buffer for the index first, then append glyphs in
 * table order and take each offset from the buffer's current size. The image stays in memory until
 * write_file stores it; only the King form can be refused, with an empty result.
 */
#include "tools/outline/outline_files.h"

#include <fstream>

namespace outline_build {
namespace {

constexpr std::size_t KING_BASE = 48;
constexpr std::size_t KING_SYMBOL_SHIFT = 940;
constexpr int KING_MAX_WRAPS = 20;
constexpr std::size_t MIN_DATA_OFFSET = 2538;

// Little-endian, into bytes that must already exist; bits of v above the given width are dropped.
void put(Bytes& out, std::size_t at, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

uint8_t rotl3(uint8_t b) {
  return static_cast<uint8_t>(b << 3 | b >> 5);
}
uint8_t rotr3(uint8_t b) {
  return static_cast<uint8_t>(b >> 3 | b << 5);
}

}  // namespace

Bytes vector_library(const GlyphTable& glyphs, bool three_byte_index) {
  std::size_t entry = three_byte_index ? 3 : 6;
  std::size_t index_bytes = (glyphs.size() + (three_byte_index ? 1 : 0)) * entry;
  // A short index is padded, so data never starts below 2538: 100 six-byte entries need 600 bytes,
  // yet the first glyph still lands at 2538.
  Bytes out(std::max(index_bytes, MIN_DATA_OFFSET), 0);
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    uint32_t offset = static_cast<uint32_t>(out.size());
    if (three_byte_index) {
      put(out, i * 3, offset, 3);
    } else {
      // An empty glyph is marked by offset 0 and length 0 here; in the three-byte form it shows as
      // two equal neighbouring offsets.
      put(out, i * 6, glyphs[i].empty() ? 0 : offset, 4);
      put(out, i * 6 + 4, static_cast<uint32_t>(glyphs[i].size()), 2);
    }
    out.insert(out.end(), glyphs[i].begin(), glyphs[i].end());
  }
  if (three_byte_index) put(out, glyphs.size() * 3, static_cast<uint32_t>(out.size()), 3);
  return out;
}

Bytes ucdos_library(const GlyphTable& glyphs) {
  Bytes out(std::max(glyphs.size() * 6, MIN_DATA_OFFSET), 0);
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    put(out, i * 6, static_cast<uint32_t>(out.size()), 4);
    put(out, i * 6 + 4, static_cast<uint32_t>(glyphs[i].size()), 2);
    out.insert(out.end(), glyphs[i].begin(), glyphs[i].end());
  }
  return out;
}

Bytes wps_library(const GlyphTable& glyphs, bool king, bool symbols) {
  std::size_t base = king ? KING_BASE : 0;
  std::size_t first = king && symbols ? KING_SYMBOL_SHIFT : 0;
  // One entry more than the glyphs, because a glyph's end is read from its successor's offset.
  std::size_t entries = first + glyphs.size() + 1;
  Bytes out(std::max(base + entries * 3, MIN_DATA_OFFSET), 0);
  if (king) {
    const char* sign = "King";
    for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<uint8_t>(sign[i]);
  }
  std::vector<uint32_t> offsets(entries);
  for (std::size_t i = 0; i < entries; ++i) {
    if (i >= first && i < first + glyphs.size()) {
      offsets[i] = static_cast<uint32_t>(out.size() - base);
      out.insert(out.end(), glyphs[i - first].begin(), glyphs[i - first].end());
    } else {
      // Entries before `first` repeat the start of the data and so have zero length; the last
      // entry holds the end of the data.
      offsets[i] = static_cast<uint32_t>(out.size() - base);
    }
  }
  int wraps = 0;
  for (std::size_t i = 0; i < entries; ++i) {
    std::size_t at = base + i * 3;
    if (!king) {
      put(out, at, offsets[i], 3);
      continue;
    }
    // King entries keep only the low 16 bits, so the high part must be recovered by counting
    // wraps: 0x1FFF0 then 0x20010 is stored as FFF0 and 0010, one wrap.
    if (i > 0 && (offsets[i] >> 16) != (offsets[i - 1] >> 16)) ++wraps;
    if (wraps > KING_MAX_WRAPS) return {};
    uint16_t low = static_cast<uint16_t>(offsets[i] & 0xFFFF);
    // Offset 0x1234 is stored as 86 90 00: 0x34 rotated right by three, 0x12 rotated left by
    // three.
    out[at] = rotr3(static_cast<uint8_t>(low & 0xFF));
    out[at + 1] = rotl3(static_cast<uint8_t>(low >> 8));
    out[at + 2] = 0;
  }
  return out;
}

bool write_file(const std::string& path, const Bytes& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

}  // namespace outline_build
