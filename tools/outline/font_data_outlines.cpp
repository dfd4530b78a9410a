/*
 * Fills outline data into a font file image held in memory, at the fixed offsets of
 * font_data_layout.h. Each writer takes glyphs from a face, encodes them as curve commands or
 * strokes and stores them, mostly behind an index of three-byte entries. Where room is limited,
 * the curve glyphs are simplified with a growing tolerance until they fit. The single-byte faces,
 * the dollar and row 0xAD are stored XORed with a mask, the replacement glyph and the table lines
 * plain. Only the single-byte faces can make the whole call fail; the other writers leave a glyph
 * empty or its bytes untouched.
 */
#include "tools/outline/font_data_outlines.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "font/outline/decoders.h"
#include "font/outline/font_data_layout.h"
#include "tools/outline/outline_glyphs.h"

namespace outline_build {

const char* const SINGLE_BYTE_FACES[10] = {
    "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSerif-Bold.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSerif-Italic.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Italic.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
};

namespace {

constexpr const char* SYMBOL_FACE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int UNIT = font::DAT_OUTLINE_UNIT;
// Glyph data starts behind the index, which has one entry more than there are glyphs: the extra
// one marks where the last glyph ends.
constexpr uint32_t DATA_START = font::DAT_SINGLE_BYTE_OUTLINES +
                                3 * (font::DAT_SINGLE_BYTE_FACES * font::DAT_SINGLE_BYTE_CHARS + 1);
constexpr uint32_t DATA_END = font::DAT_COMPONENT_ENTRIES;
constexpr uint32_t ROW_AD_GLYPHS = font::ROW_AD_LAST_TRAIL - 0xA1 + 1;
// This index is addressed by the trail byte itself, from 0, and has an end entry at last trail +
// 1, which makes last trail + 2 entries of three bytes.
constexpr uint32_t TABLE_LINE_ENTRIES_END =
    font::DAT_TABLE_LINE_INDEX + 3 * (font::TABLE_LINE_LAST_TRAIL + 2);

// The symbols of row 0xAD: shapes GB2312 does not have, from DejaVu Sans.
constexpr char32_t ROW_AD_SYMBOLS[ROW_AD_GLYPHS] = {
    U'←', U'↑', U'→', U'↓', U'↔', U'↕', U'↖', U'↗', U'↘', U'↙', U'⇐', U'⇑', U'⇒', U'⇓', U'⇔',
    U'⇕', U'■', U'□', U'▢', U'▣', U'▪', U'▫', U'▬', U'▭', U'▮', U'▯', U'▰', U'▱', U'▲', U'△',
    U'▴', U'▵', U'▶', U'▷', U'▸', U'▹', U'►', U'▻', U'▼', U'▽', U'▾', U'▿', U'◀', U'◁', U'◂',
    U'◃', U'◄', U'◅', U'◆', U'◇', U'◈', U'◉', U'◊', U'○', U'◌', U'◍', U'◎', U'●', U'◐', U'◑',
    U'◒', U'◓', U'◔', U'◕', U'◖', U'◗', U'◘', U'◙', U'◢', U'◣', U'◤', U'◥', U'◦', U'◧', U'◨',
    U'◩', U'◪', U'◫', U'◬', U'◭', U'♠', U'♣', U'♥', U'♦', U'♤', U'♧', U'♡', U'♢',
};

// Low byte first: 0x1234 is stored as 34 12. Bits above the sixteenth are lost, so offsets stored
// this way must stay below 65536.
void put16(std::vector<uint8_t>& f, uint32_t at, uint32_t v) {
  f[at] = static_cast<uint8_t>(v & 0xFF);
  f[at + 1] = static_cast<uint8_t>(v >> 8);
}

void put24(std::vector<uint8_t>& f, uint32_t at, uint32_t v) {
  put16(f, at, v & 0xFFFF);
  f[at + 2] = static_cast<uint8_t>(v >> 16);
}

// The same XOR restores the bytes. `f` must already reach to at + bytes.size(), as nothing is
// grown here.
void scrambled_copy(std::vector<uint8_t>& f, uint32_t at, const Bytes& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) f[at + i] = bytes[i] ^ font::FONT_DATA_MASK;
}

// The cell of a single-byte glyph: the em square is 128 units high, x from
// the origin, and the glyph raised by what the service lowers it.
UnitMapping cell_mapping(const Face& face, int lowering) {
  UnitMapping m = face.em_mapping(UNIT);
  // `lowering` counts cell units while `top` is in face units, so it is divided by the scale
  // before it is subtracted.
  m.top -= lowering / m.scale_y;
  return m;
}

int lowering_of(int c) {
  if (c >= 'A' && c <= 'Z') return 7;
  if (c >= '0' && c <= '9') return 5;
  if (c == '_') return 57;
  return 4;
}

// Encodes a glyph so that it takes at most `limit` bytes, as curves if it
// fits, else as ever coarser polygons; empty when nothing fits.
Bytes fitted(const Glyph& g, std::size_t limit, bool nibbles) {
  auto encode = [&](const Glyph& glyph) {
    Bytes commands = curve_commands(glyph);
    return nibbles ? wps_nibbles(commands) : commands;
  };
  Bytes bytes = encode(g);
  // Each round starts again from the original glyph, so errors do not add up. The tolerance runs
  // 0.25, 0.3125, 0.39 and so on, up to 16.
  for (double tolerance = 0.25; bytes.size() > limit && tolerance <= 16; tolerance *= 1.25)
    bytes = encode(simplified(g, tolerance));
  return bytes.size() <= limit ? bytes : Bytes{};
}

struct SingleByteGlyph {
  Glyph glyph;
  int width = 0;
};

// Every face's glyphs, encoded at a tolerance that lets all of them fit the
// region together.
bool write_single_byte_faces(std::vector<uint8_t>& f, std::string& error) {
  std::vector<std::vector<SingleByteGlyph>> faces;
  for (const char* path : SINGLE_BYTE_FACES) {
    Face face(path);
    if (!face.ok()) {
      error = std::string("cannot open ") + path;
      return false;
    }
    std::vector<SingleByteGlyph> glyphs(font::DAT_SINGLE_BYTE_CHARS);
    for (int c = 0x21; c <= 0x7E; ++c) {
      UnitMapping m = cell_mapping(face, lowering_of(c));
      SingleByteGlyph& g = glyphs[static_cast<std::size_t>(c - 0x21)];
      // A character the face lacks keeps an empty glyph. It encodes to no bytes, so its index
      // entry gets the same offset as the next one.
      if (std::optional<Glyph> outline = face.glyph(static_cast<char32_t>(c), m))
        g.glyph = *outline;
      g.width = std::clamp(
          static_cast<int>(std::lround(face.advance(static_cast<char32_t>(c)) * m.scale_x)), 0,
          255);
    }
    faces.push_back(std::move(glyphs));
  }
  // Curves where the room allows; polygons, coarser each round, otherwise.
  for (double tolerance = 0; tolerance <= 8; tolerance = tolerance == 0 ? 0.25 : tolerance * 1.25) {
    std::vector<Bytes> encoded;
    std::size_t total = 0;
    for (const auto& glyphs : faces)
      for (const SingleByteGlyph& g : glyphs) {
        Glyph shape = tolerance == 0 ? g.glyph : simplified(g.glyph, tolerance);
        encoded.push_back(wps_nibbles(curve_commands(shape)));
        total += encoded.back().size();
      }
    if (std::getenv("QIVO_BUILD_VERBOSE"))
      std::fprintf(stderr, "single-byte outlines at tolerance %.2f: %zu bytes of %u\n", tolerance,
                   total, DATA_END - DATA_START);
    // The size is checked before anything is stored, so a round that is too large leaves `f`
    // unchanged.
    if (DATA_START + total > DATA_END) continue;
    uint32_t at = DATA_START;
    // Runs one step past the last glyph to write the end entry, which gets an offset but no width.
    // A glyph's length is the next offset minus its own.
    for (std::size_t i = 0; i <= encoded.size(); ++i) {
      uint32_t entry = font::DAT_SINGLE_BYTE_OUTLINES + 3 * static_cast<uint32_t>(i);
      put16(f, entry, at - font::DAT_SINGLE_BYTE_OUTLINES);
      if (i == encoded.size()) break;
      // `encoded` was filled face by face, so the quotient gives the face and the remainder the
      // character.
      const SingleByteGlyph& g =
          faces[i / font::DAT_SINGLE_BYTE_CHARS][i % font::DAT_SINGLE_BYTE_CHARS];
      f[entry + 2] = static_cast<uint8_t>(g.width);
      scrambled_copy(f, at, encoded[i]);
      at += static_cast<uint32_t>(encoded[i].size());
    }
    return true;
  }
  error = "the single-byte outlines do not fit their region";
  return false;
}

// Stored as whole command bytes, not nibbles, and always exactly DAT_DOLLAR_BYTES long.
void write_dollar(std::vector<uint8_t>& f) {
  Face face(SINGLE_BYTE_FACES[1]);
  std::optional<Glyph> g = face.glyph(U'$', cell_mapping(face, lowering_of('$')));
  Bytes stream = g ? fitted(*g, font::DAT_DOLLAR_BYTES, false) : Bytes{};
  // The rest of the 171 bytes: commands the interpreter passes over.
  while (stream.size() + 3 <= font::DAT_DOLLAR_BYTES)
    stream.insert(stream.end(), {font::CURVE_IGNORED, 0, 0});
  // Fills the one or two bytes too few for a whole three-byte command: a stream of 100 bytes grows
  // to 169 above and to 171 here.
  stream.resize(font::DAT_DOLLAR_BYTES, font::CURVE_IGNORED);
  scrambled_copy(f, font::DAT_DOLLAR_STREAM, stream);
}

// If no outline is found or none fits, nothing is copied and the region keeps what it held. A
// shorter glyph likewise leaves the bytes after it as they were.
void write_replacement_glyph(std::vector<uint8_t>& f) {
  Face kai(KAI_FACE);
  std::optional<Glyph> g = unit_glyph(kai, chinese_code(font::REPLACED_GLYPH), CURVE_UNIT);
  Bytes data = g ? fitted(*g, font::DAT_REPLACEMENT_BYTES, true) : Bytes{};
  std::copy(data.begin(), data.end(), f.begin() + font::DAT_REPLACEMENT_GLYPH);
}

void write_row_ad(std::vector<uint8_t>& f) {
  Face face(SYMBOL_FACE);
  uint32_t at = font::DAT_ROW_AD_OUTLINES + 3 * ROW_AD_GLYPHS;
  for (uint32_t i = 0; i < ROW_AD_GLYPHS; ++i) {
    uint32_t entry = font::DAT_ROW_AD_OUTLINES + 3 * i;
    std::optional<Glyph> g = face.glyph(ROW_AD_SYMBOLS[i], face.em_mapping(UNIT));
    // The length must fit the single byte of the entry, hence 255 at most. Symbols are placed in
    // order, so near the end of the region later ones may come out coarser or empty.
    std::size_t room = std::min<std::size_t>(255, font::DAT_ROW_AD_END - at);
    Bytes data = g ? fitted(*g, room, true) : Bytes{};
    put16(f, entry, at - font::DAT_ROW_AD_OUTLINES);
    f[entry + 2] = static_cast<uint8_t>(data.size());
    scrambled_copy(f, at, data);
    at += static_cast<uint32_t>(data.size());
  }
}

// Entries hold absolute 24-bit offsets, unlike the region-relative 16-bit ones of the other
// indexes. The pass at last trail + 1 writes only the end offset, from which the last glyph's
// length follows.
void write_table_lines(std::vector<uint8_t>& f) {
  Face song(SONG_FACE);
  uint32_t at = TABLE_LINE_ENTRIES_END;
  for (int lo = font::TABLE_LINE_FIRST_TRAIL; lo <= font::TABLE_LINE_LAST_TRAIL + 1; ++lo) {
    put24(f, font::DAT_TABLE_LINE_INDEX + 3 * static_cast<uint32_t>(lo), at);
    if (lo > font::TABLE_LINE_LAST_TRAIL) break;
    Bytes strokes = vector_glyph(song, static_cast<uint16_t>(0xA900 | lo), font::TABLE_LINE_UNIT);
    // A glyph over the limit is stored as empty instead of being cut in the middle of a stroke.
    if (strokes.size() > MAX_GLYPH_BYTES) strokes.clear();
    if (f.size() < at + strokes.size()) f.resize(at + strokes.size());
    std::copy(strokes.begin(), strokes.end(), f.begin() + at);
    at += static_cast<uint32_t>(strokes.size());
  }
}

}  // namespace

// The buffer is grown first so that the table line index can be written in place;
// write_table_lines then grows it further glyph by glyph. On false, `f` may already have been
// enlarged.
bool add_font_data_outlines(std::vector<uint8_t>& f, std::string& error) {
  if (f.size() < TABLE_LINE_ENTRIES_END) f.resize(TABLE_LINE_ENTRIES_END);
  if (!write_single_byte_faces(f, error)) return false;
  write_dollar(f);
  write_replacement_glyph(f);
  write_row_ad(f);
  write_table_lines(f);
  return true;
}

}  // namespace outline_build
