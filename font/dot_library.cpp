#include "font/detail/dot_library.h"

#include <algorithm>
#include <array>

#include "font/detail/library_file.h"
#include "font/detail/placement.h"
#include "font/detail/reader_catalogue.h"
#include "font/dot/dot_layout.h"
#include "font/outline/outline_seams.h"
#include "pc/dos/drives.h"
#include "pc/machine/machine.h"

namespace font {
namespace {

constexpr std::string_view UCDOS_KINDS = "TSFKH";
constexpr std::string_view WMDOS_KINDS = "SFKH";
constexpr std::string_view WPS6_NAMES = "16J24J48A48S48F48K48H";
constexpr std::string_view TIANHUI_SYMBOL_MARK = "24T";
constexpr int TIANHUI_SYMBOL_SIZE = 24;
constexpr std::string_view LAYOUT213_MARK = "\\213";
constexpr std::string_view FONT_DATA_FILE = "QIVOFONT.DAT";

constexpr uint32_t HZK16_VARIANT2_LENGTH = 258688;
constexpr uint32_t HZK16_VARIANT0_MAX_LENGTH = 243488;

// Libraries whose layout puts glyphs at fixed offsets far into the file:
// a file of that name too short to hold them (a stub, a truncated copy, a
// file that merely shares the name) would take every slot of the library
// and draw nothing, so it is refused like a missing one and the slots stay
// free for the next library that serves them.
struct MinimumLength {
  int library;
  uint32_t bytes;
};
constexpr MinimumLength MINIMUM_LENGTHS[] = {
    // The WPS full library: its plain 16- and 24-dot parts end where the
    // compressed sizes begin.
    {WPS_FULL_LIBRARY, 791856},
};

bool long_enough(pc::Dos& dos, int n, uint16_t handle) {
  for (const MinimumLength& m : MINIMUM_LENGTHS)
    if (m.library == n) return font_file_length(dos, handle) >= m.bytes;
  return true;
}

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

std::string two_digits(int n) {
  return {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

// The program directory goes before a head that names no directory of its own.
std::string with_program_dir(const std::string& program_dir, const std::string& head) {
  return contains(head, "\\") ? head : program_dir + head;
}

DotNameAttempt attempt(std::string name, DotFamily family, const std::string& setting) {
  bool absent = names_absent_library(setting) || names_absent_library(name);
  return DotNameAttempt{std::move(name), family, absent};
}

const std::string& whole_name_setting(const FontSettings& s, int n) {
  const std::string* names[] = {&s.wps_compressed_file, &s.wps_nt_file,     &s.clib40_file,
                                &s.song24_file,         &s.fangsong24_file, &s.kai24_file,
                                &s.hei24_file,          &s.hzk16_file,      &s.hzk16f_file};
  return *names[n];
}

std::vector<DotNameAttempt> ucdos_and_tianhui_names(const FontSettings& s,
                                                    const std::string& program_dir, int f) {
  int size = 24 + 8 * (f / 5);
  char kind = UCDOS_KINDS[static_cast<std::size_t>(f % 5)];
  std::string size_and_kind = two_digits(size) + kind;
  std::vector<DotNameAttempt> attempts;
  attempts.push_back(attempt(pc::dos_upper(with_program_dir(program_dir, s.ucdos_name_head) +
                                           size_and_kind + s.ucdos_name_tail),
                             DotFamily::ucdos, s.ucdos_name_head));
  if (kind == 'T') {
    // The symbol library has a name of its own. A name with "24T" in it is
    // adapted to the size; any other name is the 24-dot library as it
    // stands, and the larger sizes have none.
    std::string name = s.tianhui_symbol_file;
    std::size_t mark = name.find(TIANHUI_SYMBOL_MARK);
    if (mark != std::string::npos) name.replace(mark, TIANHUI_SYMBOL_MARK.size(), size_and_kind);
    if (mark != std::string::npos || size == TIANHUI_SYMBOL_SIZE)
      name = pc::dos_upper(with_program_dir(program_dir, name));
    else
      name.clear();
    attempts.push_back(attempt(name, DotFamily::tianhui, s.tianhui_symbol_file));
  } else {
    attempts.push_back(attempt(pc::dos_upper(with_program_dir(program_dir, s.tianhui_name_head) +
                                             size_and_kind + s.tianhui_name_tail),
                               DotFamily::tianhui, s.tianhui_name_head));
  }
  return attempts;
}

DotNameAttempt wmdos_name(const FontSettings& s, const std::string& program_dir, int f) {
  int size = 24 + 8 * (f / 4);
  char kind = WMDOS_KINDS[static_cast<std::size_t>(f % 4)];
  return attempt(pc::dos_upper(with_program_dir(program_dir, s.wmdos_name_head) + two_digits(size) +
                               kind + s.wmdos_name_tail),
                 DotFamily::wmdos, s.wmdos_name_head);
}

DotNameAttempt wps6_name(const FontSettings& s, int n) {
  std::string dir = s.wps6_dir;
  if (!dir.empty() && dir.back() != '\\') dir += '\\';
  std::string_view part =
      WPS6_NAMES.substr(static_cast<std::size_t>(3 * (n - FIRST_WPS6_LIBRARY)), 3);
  return attempt(dir + "CLIB" + std::string(part) + ".DOT", DotFamily::wps6, s.wps6_dir);
}

pc::Dos& dos_of(ServiceState& state) {
  return state.machine->dos();
}

}  // namespace

std::vector<DotNameAttempt> dot_library_names(const FontSettings& settings,
                                              const std::string& program_dir, int n) {
  if (n < 0) return {};
  if (n < FIRST_UCDOS_LIBRARY) {
    const std::string& name = whole_name_setting(settings, n);
    return {attempt(name, DotFamily::plain, name)};
  }
  int f = n - FIRST_UCDOS_LIBRARY;
  if (n < FIRST_WMDOS_LIBRARY) return ucdos_and_tianhui_names(settings, program_dir, f);
  if (n < FIRST_WPS6_LIBRARY) return {wmdos_name(settings, program_dir, f - 20)};
  if (n <= LAST_WPS6_LIBRARY) return {wps6_name(settings, n)};
  return {};
}

int hzk16_variant(uint32_t file_length) {
  if (file_length == HZK16_VARIANT2_LENGTH) return 2;
  if (file_length > HZK16_VARIANT0_MAX_LENGTH) return 1;
  return 0;
}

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
    if (!long_enough(dos, n, *handle)) {
      close_font_file(dos, *handle);
      result = DOT_NOT_FOUND;
      continue;
    }
    DotLibraryFile file;
    file.handle = *handle;
    file.family = a.family;
    file.layout_213 = a.family == DotFamily::ucdos && contains(a.name, LAYOUT213_MARK);
    file.tianhui = a.family == DotFamily::tianhui;
    file.wmdos = a.family == DotFamily::wmdos;
    if (n == HZK16_LIBRARY || n == HZK16F_LIBRARY)
      file.hzk16_variant = hzk16_variant(font_file_length(dos, *handle));
    state.dot_file = file;
    state.current_dot_library = n;
    return DOT_OPENED;
  }
  return result;
}

void close_dot_library(ServiceState& state) {
  if (state.current_dot_library < 0) return;
  close_font_file(dos_of(state), state.dot_file.handle);
  state.dot_file = DotLibraryFile{};
  state.current_dot_library = -1;
}

int select_dot_library(ServiceState& state, int n) {
  if (state.current_dot_library == n) return DOT_OPENED;
  return open_dot_library(state, n);
}

std::string font_data_name(const std::string& program_dir) {
  std::string name = program_dir;
  if (!name.empty() && name.back() != '\\') name += '\\';
  return name + std::string(FONT_DATA_FILE);
}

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
  const DotReader* reader = dot_reader_for(library, state.dot_file.family);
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
  int sum = block.get(fontproto::field::width) + block.get(fontproto::field::height);
  if (block.get(fontproto::field::typeface) < FIRST_DOT_SINGLE_BYTE_TYPEFACE ||
      sum > MAX_DOT_SINGLE_BYTE_SUM)
    return draw_single_byte_outline(state, block);
  int c = block.get(fontproto::field::char_code) & 0xFF;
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
  block.set(fontproto::field::shift_y, 0);
  place_glyph(state, block, glyph);
  return 1;
}

}  // namespace font
