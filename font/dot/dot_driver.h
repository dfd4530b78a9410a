// The driver record of a dot-matrix library family, as a font engine keeps
// one driver per format: the library numbers it serves, the slot letters
// each of them fills, the names it tries (from the settings), the shortest
// file it accepts, what its opener records, and its reader. The catalogue
// (font/reader_catalogue.cpp) lists the records; nothing else in the
// service knows a family.
//
// Adding a family:
//   1. font/dot/<family>.cpp: its reader (a class derived from DotReader
//      whose read() puts the character's glyph into the work area) and its
//      record, `const DotDriver& <family>_driver()`, with its line in
//      font/CMakeLists.txt; a family in the WPS style is a row of the
//      layout table in font/dot/wps_style_families.cpp instead;
//   2. one row in the catalogue (font/reader_catalogue.cpp);
//   3. its settings, when it brings new ones: the FontSettings member and
//      its row in font/detail/font_config.h (and QIVOFD's rows in
//      formats/font_config_rows.h when QIVOFD writes them);
//   4. font/tests/dot_<family>_test.cpp (and its line in
//      font/tests/CMakeLists.txt): a miniature library with a few glyphs at
//      the right offsets, read back through the catalogue.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "font/detail/font_config.h"
#include "font/detail/service_state.h"
#include "font/dot/dot_reader.h"

namespace pc {
class Dos;
}

namespace font {

struct DotDriver;

// One way of finding a library's file; a library may have two (two
// families serving the same numbers).
struct DotNameAttempt {
  std::string name;  // empty: this attempt fails without opening anything
  const DotDriver* driver = nullptr;
  bool absent = false;  // named by '_': not present, never opened
};

// The file a driver's opener has just opened.
struct DotOpening {
  std::string_view name;
  pc::Dos& dos;
  uint16_t handle;
  uint32_t length() const;
};

using SettingFile = std::string FontSettings::*;

struct DotDriver {
  std::string_view family = {};
  int first_library = 0;
  int last_library = -1;
  // The slot letters of each library, from first_library on.
  std::span<const std::string_view> slots = {};
  // A library whose file is named whole by a setting: one setting per
  // library, from first_library on; `names` is not needed then.
  std::span<const SettingFile> file_settings = {};
  // The attempts for library n, in order, built from the settings.
  std::vector<DotNameAttempt> (*names)(const DotDriver& self, const FontSettings& settings,
                                       const std::string& program_dir, int n) = nullptr;
  // A file shorter than this is refused like a missing one (0: any length).
  uint32_t minimum_length = 0;
  // A library tried at init even when its slots are all taken already (the
  // 16-dot library that takes the slots from screen capture); -1: none.
  int always_tried_library = -1;
  // Records what the reader needs to know of the open file; may be null.
  void (*opened)(DotLibraryFile& file, const DotOpening& opening) = nullptr;
  const DotReader* reader = nullptr;

  bool serves(int n) const { return n >= first_library && n <= last_library; }
  std::string_view slots_of(int n) const {
    return slots[static_cast<std::size_t>(n - first_library)];
  }
  std::vector<DotNameAttempt> attempts(const FontSettings& settings, const std::string& program_dir,
                                       int n) const;
};

// What the names functions of the records share.
DotNameAttempt name_attempt(const DotDriver& driver, std::string name, const std::string& setting);
// The program directory goes before a head that names no directory of its own.
std::string with_program_dir(const std::string& program_dir, const std::string& head);
std::string two_digits(int n);

}  // namespace font
