// The font libraries the Chinese systems leave on a disk: 26 kinds, each
// with its description and the QIVOFONT.CFG row its files configure, and
// the 193 file names that tell them, in the order whose index the search
// records keep.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace fontfind {

struct FontKind {
  std::string_view description;  // UTF-8; the list shows it with "字库"
  int config_row;
};

struct FontFile {
  std::string_view name;
  int kind;  // 1..26
};

inline constexpr int FONT_KIND_COUNT = 26;
inline constexpr int FONT_FILE_COUNT = 193;

extern const std::array<FontKind, FONT_KIND_COUNT + 1> FONT_KINDS;  // [0] unused
extern const std::array<FontFile, FONT_FILE_COUNT> FONT_FILES;

// Upper-cases `name` in place and looks it up: the kind (1..26) and its
// index, with the kind's description and "字库" (GB2312) in desc_out; 0
// when the name is no font library's.
int identify_font_file(std::string& desc_out, std::string& name, int& index);

}  // namespace fontfind
