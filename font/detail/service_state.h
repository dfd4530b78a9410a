// The state the font service keeps between requests: the settings read at
// init, the tables that say which source serves which typeface and size, and
// the files it holds open. Every part of the service works on this one
// object, which the resident program owns.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "font/detail/font_config.h"

namespace pc {
class Machine;
}

namespace font {

struct OutlineWork;

constexpr int OUTLINE_TYPEFACES = 25;  // 0-23, and 24 = the symbol rows
constexpr int SYMBOL_OUTLINE_TYPEFACE = 24;
constexpr int DOT_SLOTS = 25;  // 'A'..'Y': 5 rows of 5 size classes
constexpr int SIZE_CLASSES = 5;
constexpr int DOT_LIBRARIES = 50;

// The work area that glyph readers, placement and filling share.
constexpr std::size_t WORK_AREA_SIZE = 39760;
// The placement step's four run lists.
constexpr std::size_t RUN_LIST_AREA_SIZE = 400;

// `slot_library` value of a slot served by capturing the glyph from the screen.
constexpr uint8_t SCREEN_CAPTURE_SLOT = 'Y';
// The library number that screen capture stands for ('Y' - 1).
constexpr int SCREEN_CAPTURE_LIBRARY = SCREEN_CAPTURE_SLOT - 1;
// `size_map` value sending a size to the outline fonts.
constexpr uint8_t OUTLINE_SIZE = 99;

// `outline_map` entries while the outline probe runs.
constexpr uint8_t OUTLINE_PRESENT = '1';
constexpr uint8_t OUTLINE_ABSENT = '0';
// `outline_kind` entries.
constexpr char OUTLINE_VECTOR = '0';
constexpr char OUTLINE_UCDOS_CURVE = 'U';
constexpr char OUTLINE_WPS_CURVE = 'W';

constexpr uint8_t NO_VIDEO_MODE = 0xFF;
constexpr uint8_t GRAPHICS_MODE_12H = 0x12;

inline constexpr int SYSTEM_FACES = 25;
inline constexpr char FACE_AVAILABLE = '1';
inline constexpr char FACE_REFUSED = '0';

enum class SystemFontKind { none, legend, tianhui, china_dragon, pdos, chaoxiang };

// The Chinese-system font service in use, with what its probe returned.
struct SystemFont {
  SystemFontKind kind = SystemFontKind::none;
  int value = -1;
  bool in_use() const { return kind != SystemFontKind::none; }
};

struct DotDriver;

// The open dot-matrix library: the driver record that found it (which
// picks the reader) and what the driver's opener recorded.
struct DotLibraryFile {
  uint16_t handle = 0;
  const DotDriver* driver = nullptr;
  bool layout_213 = false;  // a UCDOS/2.13 name containing "\213"
  int hzk16_variant = 0;    // libraries 7 and 8, from the file length
  int code_table_kind = 0;  // compressed libraries: the 256-byte table loaded, 0 = none
  std::array<uint8_t, 256> code_table{};
};

// Positions of a King curve file's index where the 16-bit offsets wrap.
constexpr int KING_WRAP_SLOTS = 20;
constexpr uint16_t KING_WRAP_UNUSED = 32767;

// The open outline library.
struct OutlineLibraryFile {
  uint16_t handle = 0;
  bool three_byte_index = false;  // vector library named "\VL...LIB"
  bool wps_nt = false;            // the WPS NT library standing in for a curve file
  bool king = false;              // a WPS curve file with the King index
  std::array<uint16_t, KING_WRAP_SLOTS> king_wraps{};
};

// How a curve typeface is drawn: the unit square of its coordinates and its
// stroke-overlap letter.
struct CurveStyle {
  int unit_size = 168;
  char overlap = 'N';
};

// Outcome of consulting the glyph cache for one glyph.
enum class CacheLookup { not_cacheable, hit, store_slot };
struct CacheResult {
  CacheLookup kind = CacheLookup::not_cacheable;
  int slot = -1;
};

// The cache memory the service holds (0 KB = cache off).
struct GlyphCacheMemory {
  int type = 0;            // 0 none, 1 EMS, 2 XMS, 3 BIOS extended memory
  uint16_t handle = 0;     // EMS or XMS
  uint32_t start_kb = 0;   // BIOS extended memory: above the first megabyte
  uint32_t xms_entry = 0;  // the XMS driver's far entry, segment:offset
  uint16_t ems_frame = 0;  // the EMS page frame segment
  uint32_t size_kb = 0;
  uint32_t slot_size = 0;
  uint32_t save_area = 0;  // offset of string mode's save area
  uint16_t age_counter = 16320;
  // The directory as last read or written, and the entry that the next
  // store writes.
  std::vector<uint8_t> directory;
  std::array<uint8_t, 12> pending_entry{};
};

// Which source a glyph request went to, kept for inspection.
enum class RouteKind {
  none,         // no request yet, or refused
  cache_hit,    // the cache drew it
  string_mode,  // component string
  single_byte,  // char_code below 0x100
  table_line,   // row 0xA9 outline from QIVOFONT.DAT
  system_font,  // a resident Chinese system
  dot_matrix,   // a dot-matrix slot (library 88 = screen capture)
  outline,      // an outline typeface
};

struct GlyphRoute {
  RouteKind kind = RouteKind::none;
  int typeface_row = 0;  // -1 symbols, 0-23 typefaces
  int size_class = 0;
  int slot = -1;              // dot matrix: the slot read
  int library = -1;           // dot matrix: the library (88 = screen capture)
  int glyph_size = 0;         // dot matrix: pixels of the slot's glyphs
  int outline_typeface = -1;  // outline: the typeface whose library is read
  bool operator==(const GlyphRoute&) const = default;
};

template <class T, std::size_t N>
constexpr std::array<T, N> filled(T value) {
  std::array<T, N> a{};
  a.fill(value);
  return a;
}

constexpr std::array<uint8_t, DOT_SLOTS> startup_slot_library() {
  std::array<uint8_t, DOT_SLOTS> a{};
  for (int i = 0; i < DOT_SLOTS; ++i) a[i] = static_cast<uint8_t>('0' + (i + 1) % 10);
  return a;
}

struct ServiceState {
  pc::Machine* machine = nullptr;

  FontSettings settings;
  // The directory QIVOFONT was started from, with its final '\' or ':'.
  std::string program_dir;

  // 0 = no outline typeface; else 1 + the lowest typeface with a library.
  int first_outline = 0;
  std::array<uint8_t, OUTLINE_TYPEFACES> outline_map =
      filled<uint8_t, OUTLINE_TYPEFACES>(OUTLINE_PRESENT);
  std::array<char, OUTLINE_TYPEFACES> outline_kind =
      filled<char, OUTLINE_TYPEFACES>(OUTLINE_VECTOR);
  std::array<CurveStyle, OUTLINE_TYPEFACES> curve_style{};
  SystemFont system_font;
  // Faces of the Legend and PDOS services: '1' until the service refuses
  // one, '0' after; back to '1' at every init request.
  std::array<char, SYSTEM_FACES> system_faces = filled<char, SYSTEM_FACES>(FACE_AVAILABLE);
  // Per slot: 1 + the dot-matrix library, 0 = none, 'Y' = screen capture.
  std::array<uint8_t, DOT_SLOTS> slot_library = startup_slot_library();
  // Per (typeface row, size class): 1 + the slot to use, or OUTLINE_SIZE.
  std::array<uint8_t, DOT_SLOTS> size_map{};

  int current_outline = -1;
  int current_dot_library = -1;
  OutlineLibraryFile outline_file;
  DotLibraryFile dot_file;
  std::optional<uint16_t> font_data;  // QIVOFONT.DAT, open from init to close

  uint8_t saved_video_mode = NO_VIDEO_MODE;
  // Screen capture: bytes between the text row's top and where the resident
  // system draws a glyph, found at the first capture.
  std::optional<int> capture_row_offset;
  GlyphCacheMemory cache;
  CacheResult last_cache_result;
  // A buffer of the service's own data segment through which the cache
  // memory is read and written (the memory moves take conventional
  // addresses).
  uint32_t transfer_buffer = 0;  // segment:offset

  // Allocated once, at start: glyphs are read, reordered and filled here.
  std::vector<uint8_t> work_area = std::vector<uint8_t>(WORK_AREA_SIZE);
  // The placement step draws a glyph here before it ORs it into the
  // client's bitmap; it grows to the largest glyph asked for and stays.
  std::vector<uint8_t> placement_rows;
  // The outline route's buffers, made at its first glyph.
  std::shared_ptr<OutlineWork> outline_work;

  bool initialised = false;
  GlyphRoute last_route;  // of the latest glyph request
};

inline bool outline_fonts_available(const ServiceState& s) {
  return s.first_outline != 0;
}

}  // namespace font
