// The WPS-style files (libraries 0-6 and 41-47): how each places its 16-,
// 24- and larger-dot glyphs. The families differ only in these numbers;
// the reading is shared.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "font/dot/dot_reader.h"

namespace font {

struct WpsStyleLayout {
  int rows_absent_24;     // rows lowered for lead bytes from 0xB0 in the 24-dot part
  uint32_t base_24;       // where the 24-dot part starts
  bool vertical_24;       // 24-dot glyphs stored as pixel columns
  bool strips;            // every glyph stored as vertical strips
  uint32_t large_base;    // added to the code-table kinds' bases
  bool kind_bases;        // false: the kinds all start at 0 (the WPS 6.0 files)
  bool three_byte_index;  // absolute 3-byte offsets instead of offset-and-length entries
};

std::optional<DotGlyph> read_wps_style_glyph(const WpsStyleLayout& layout, DotSource& source,
                                             const DotReadRequest& request,
                                             std::span<uint8_t> work);

// The code-table kind of a character of 32 dots and more: 1 for the
// symbols, 2 to 5 for Song, FangSong, Kai and Hei.
int code_table_kind(int lead, int typeface);
// Where each kind's code table, index and data start (before large_base).
uint32_t code_table_base(int kind);
constexpr int SYMBOL_INDEX_ENTRIES = 846;
constexpr int CHINESE_INDEX_ENTRIES = 6768;

// The reader of a family in this style: its layout is all that differs.
class WpsStyleReader : public DotReader {
 public:
  explicit constexpr WpsStyleReader(WpsStyleLayout layout) : layout_(layout) {}
  std::optional<DotGlyph> read(DotSource& source, const DotReadRequest& request,
                               std::span<uint8_t> work) const override {
    return read_wps_style_glyph(layout_, source, request, work);
  }

 private:
  WpsStyleLayout layout_;
};

}  // namespace font
