/*
 * Reads a 16 x 16 dot library into memory and scales its characters on request. load fills
 * library_, whose length then decides how glyph_of turns a code into an offset, and render samples
 * the 32 bytes found there into the caller's vector. While library_ is empty, render fails for any
 * code.
 */
#include "cnsys/standin_font.h"

#include <array>

#include "pc/dos/dos.h"
#include "pc/machine/machine.h"

namespace cnsys {
namespace {

constexpr int GLYPH_BYTES = 32;
// The three HZK16 layouts, told apart by their length as the font service
// tells them: without rows AA-AF, with every row, or without row AA alone.
constexpr std::size_t SHORT_LAYOUT_UP_TO = 243488;
constexpr std::size_t ONE_ROW_LESS = 258688;
constexpr std::size_t MAX_LIBRARY_BYTES = 1u << 20;
constexpr std::size_t READ_CHUNK = 16384;

}  // namespace

bool StandInFont::load(pc::Machine& machine, const std::string& dos_path) {
  pc::Dos& dos = machine.dos();
  const auto handle = dos.open(dos_path, pc::OpenMode::read);
  if (!handle.ok()) return false;
  library_.clear();
  std::array<uint8_t, READ_CHUNK> chunk{};
  for (;;) {
    const auto got = dos.read(handle.value, chunk);
    if (!got.ok() || got.value == 0 || library_.size() >= MAX_LIBRARY_BYTES) break;
    library_.insert(library_.end(), chunk.begin(), chunk.begin() + got.value);
  }
  dos.close(handle.value);
  return !library_.empty();
}

const uint8_t* StandInFont::glyph_of(uint16_t code) const {
  int hi = code >> 8;
  const int lo = code & 0xFF;
  if (hi < 0xA1 || hi > 0xFE || lo < 0xA1 || lo > 0xFE) return nullptr;
  if (hi > 0xA9 && library_.size() <= SHORT_LAYOUT_UP_TO) {
    if (hi < 0xB0) return nullptr;
    // Row B0 sits where AA would be, six rows earlier, so B0A1 is found at 9 * 94 * 32 = 27072.
    hi -= 6;
  } else if (hi > 0xA9 && library_.size() == ONE_ROW_LESS) {
    hi -= 1;
  }
  // A row holds 94 characters. With every row present, B0A1 lies at 15 * 94 * 32 = 45120.
  const std::size_t at = (static_cast<std::size_t>(hi - 0xA1) * 94 + (lo - 0xA1)) * GLYPH_BYTES;
  // A library cut short simply lacks its last characters.
  if (at + GLYPH_BYTES > library_.size()) return nullptr;
  return library_.data() + at;
}

bool StandInFont::render(uint16_t code, int w, int h, std::vector<uint8_t>& rows) const {
  const uint8_t* glyph = glyph_of(code);
  if (!glyph || w <= 0 || h <= 0) return false;
  const int row_bytes = (w + 7) / 8;
  rows.assign(static_cast<std::size_t>(row_bytes * h), 0);
  for (int y = 0; y < h; ++y) {
    // Integer division keeps the source row within 0 to 15: for h = 24, y = 23 gives 368 / 24 =
    // 15.
    const int sy = y * 16 / h;
    for (int x = 0; x < w; ++x) {
      const int sx = x * 16 / w;
      if (glyph[sy * 2 + sx / 8] & (0x80 >> (sx % 8)))
        rows[static_cast<std::size_t>(y * row_bytes + x / 8)] |=
            static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  return true;
}

std::string library_path(const std::string& program_path, const std::vector<std::string>& args) {
  if (args.size() > 1) return args[1];
  // The separator stays in the prefix: C:\A\B.COM gives C:\A\HZK16, and a bare B.COM gives just
  // HZK16.
  const std::size_t cut = program_path.find_last_of("\\:");
  return (cut == std::string::npos ? std::string() : program_path.substr(0, cut + 1)) + "HZK16";
}

}  // namespace cnsys
