#include "font/detail/dot_library.h"

#include <algorithm>
#include <array>

#include "font/detail/library_file.h"
#include "font/detail/placement.h"
#include "font/dot/dot_layout.h"
#include "font/outline/outline_seams.h"
#include "pc/machine/machine.h"

namespace font {
namespace {

constexpr std::string_view FONT_DATA_FILE = "QIVOFONT.DAT";

pc::Dos& dos_of(ServiceState& state) {
  return state.machine->dos();
}

}  // namespace

int open_dot_library(ServiceState& state, int n) {
  close_dot_library(state);
  pc::Dos& dos = dos_of(state);
  int result = DOT_NOT_FOUND;
  for (const DotNameAttempt& a : dot_library_names(state.settings, state.program_dir, n)) {
    if (a.absent) {
      result = DOT_NOT_PRESENT;
      continue;
    }
    std::optional<uint16_t> handle = open_font_file(dos, a.name);
    if (!handle) {
      result = DOT_NOT_FOUND;
      continue;
    }
    const DotOpening opening{a.name, dos, *handle};
    if (a.driver->minimum_length != 0 && opening.length() < a.driver->minimum_length) {
      close_font_file(dos, *handle);
      result = DOT_NOT_FOUND;
      continue;
    }
    DotLibraryFile file;
    file.handle = *handle;
    file.driver = a.driver;
    if (a.driver->opened) a.driver->opened(file, opening);
    state.dot_file = file;
    state.current_dot_library = n;
    return DOT_OPENED;
  }
  return result;
}

// The library number tells whether the handle is valid, so a second call does nothing. Replacing
// the whole record also drops the loaded code table, which belongs to the file being closed.
void close_dot_library(ServiceState& state) {
  if (state.current_dot_library < 0) return;
  close_font_file(dos_of(state), state.dot_file.handle);
  state.dot_file = DotLibraryFile{};
  state.current_dot_library = -1;
}

// Staying with the open library saves a reopening and keeps its code table loaded. Asking for a
// library that cannot be opened still closes the current one, and the failure is not remembered,
// so the next request tries the files again.
int select_dot_library(ServiceState& state, int n) {
  if (state.current_dot_library == n) return DOT_OPENED;
  return open_dot_library(state, n);
}

std::string font_data_name(const std::string& program_dir) {
  std::string name = program_dir;
  if (!name.empty() && name.back() != '\\') name += '\\';
  return name + std::string(FONT_DATA_FILE);
}

// Returns 0 when the file is open and 1 when it is not. A file left open by an earlier call is
// closed first, so its handle is not lost.
int open_font_data(ServiceState& state) {
  close_font_data(state);
  state.font_data = open_font_file(dos_of(state), font_data_name(state.program_dir));
  return state.font_data ? 0 : 1;
}

void close_font_data(ServiceState& state) {
  if (!state.font_data) return;
  close_font_file(dos_of(state), *state.font_data);
  state.font_data.reset();
}

std::optional<DotGlyph> read_dot_glyph(ServiceState& state, uint16_t char_code, int library,
                                       int slot) {
  if (select_dot_library(state, library) != DOT_OPENED) return std::nullopt;
  const DotReader* reader = dot_reader_for(library, state.dot_file.driver);
  if (!reader) return std::nullopt;
  DosFontFile file(dos_of(state), state.dot_file.handle);
  DotSource source{file, state.dot_file};
  // The code table of a compressed file follows the typeface of the slot's
  // row, so a row borrowed for a typeface without a library of its own
  // still reads the glyphs that row holds.
  DotReadRequest request;
  request.char_code = char_code;
  request.typeface = std::max(slot / SIZE_CLASSES - 1, 0);
  request.library = library;
  request.size_class = slot % SIZE_CLASSES;
  return reader->read(source, request, state.work_area);
}

int read_single_byte_glyph(ServiceState& state, fontproto::FontRequestBlock& block) {
  if (!state.font_data) return 0;
  int sum = block.get(fontproto::field::WIDTH) + block.get(fontproto::field::HEIGHT);
  if (block.get(fontproto::field::TYPEFACE) < FIRST_DOT_SINGLE_BYTE_TYPEFACE ||
      sum > MAX_DOT_SINGLE_BYTE_SUM)
    return draw_single_byte_outline(state, block);
  int c = block.get(fontproto::field::CHAR_CODE) & 0xFF;
  DosFontFile file(dos_of(state), *state.font_data);
  std::span<uint8_t> work(state.work_area);
  std::fill_n(work.begin(), MAX_DOT_GLYPH_BYTES, uint8_t{0});
  DotGlyph glyph;
  if (sum <= MAX_NARROW_SINGLE_BYTE_SUM) {
    bool twelve = sum < MIN_16_ROW_SINGLE_BYTE_SUM;
    int rows = twelve ? 12 : 16;
    uint32_t region = twelve ? FONT_DATA_12_ROW_GLYPHS : FONT_DATA_16_ROW_GLYPHS;
    std::array<uint8_t, 16> column{};
    std::span<uint8_t> bytes = std::span(column).first(static_cast<std::size_t>(rows));
    read_plain_glyph(file, int64_t{region} + int64_t{c - FIRST_FONT_DATA_CHAR} * rows, bytes);
    // One byte a row in the file; the glyph is two bytes wide, the right empty.
    for (int y = 0; y < rows; ++y)
      work[static_cast<std::size_t>(2 * y)] = bytes[static_cast<std::size_t>(y)];
    glyph = DotGlyph{rows, rows, 2, GlyphOrientation::horizontal, 0};
  } else {
    read_plain_glyph(
        file,
        int64_t{FONT_DATA_24_DOT_GLYPHS} +
            int64_t{c - FIRST_FONT_DATA_CHAR} * static_cast<int64_t>(FONT_DATA_24_DOT_BYTES),
        work.first(FONT_DATA_24_DOT_BYTES));
    glyph = DotGlyph{24, 24, 3, GlyphOrientation::vertical, 0};
  }
  block.set(fontproto::field::SHIFT_Y, 0);
  place_glyph(state, block, glyph);
  return 1;
}

}  // namespace font
