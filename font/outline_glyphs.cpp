// Drawing one outline glyph: the catalogue's reader for the typeface's
// library (or for QIVOFONT.DAT's own outlines) decodes it into the work
// area; what it left is laid out in the request's box, interpreted into
// contours and handed to fill_outline.
#include <optional>

#include "font/detail/font_selection.h"
#include "font/detail/library_file.h"
#include "font/detail/outline_draw.h"
#include "font/detail/outline_library.h"
#include "font/detail/reader_catalogue.h"
#include "pc/machine/machine.h"

namespace font {
namespace {

// Low bytes 0xA1 to 0xFE give a row 94 cells, the same span glyph_index_of accepts.
constexpr int ROW_GLYPHS = 94;
constexpr uint8_t FIRST_CHINESE_ROW = 0xB0;
constexpr uint8_t FIRST_ROW = 0xA1;

pc::Dos& dos_of(ServiceState& state) {
  return state.machine->dos();
}

// The glyph index of a character: from row 0xB0 for Chinese characters,
// from row 0xA1 for the symbols.
int glyph_index_of(uint16_t code) {
  int hi = code >> 8, lo = code & 0xFF;
  // A low byte outside 0xA1 to 0xFE or a high byte below 0xA1 has no cell, and -1 reports that to
  // the caller.
  if (lo < FIRST_ROW || lo > 0xFE || hi < FIRST_ROW) return -1;
  int first = hi >= FIRST_CHINESE_ROW ? FIRST_CHINESE_ROW : FIRST_ROW;
  // 0xB0A1 gives 0 and 0xB1A2 gives 1 * 94 + 1 = 95. 0xA1A1 gives 0 as well, so the index alone
  // does not tell symbols from Chinese characters; the code has to travel with it.
  return (hi - first) * ROW_GLYPHS + (lo - FIRST_ROW);
}

void hold_to_bitmap(fontproto::FontRequestBlock& block) {
  if (block.get(fontproto::field::FLAGS) & fontproto::FLAG_OUTLINE_DATA)
    block.set(fontproto::field::FLAGS, 0x1000);
  else
    limit_glyph_size(block);
}

int draw_vector(ServiceState& state, fontproto::FontRequestBlock& block, const OutlineData& data,
                const OutlineLayout& layout) {
  OutlineWork& work = outline_work(state);
  work.points[0] = VECTOR_MARK;
  OutlineGlyph glyph{true, data.unit, data.overlap, layout.y_base, 0};
  int filled = fill_outline(state, block, glyph);
  return filled < 0 ? filled : data.vector_words;
}

int draw_curve(ServiceState& state, fontproto::FontRequestBlock& block, const OutlineData& data,
               const OutlineLayout& layout) {
  OutlineWork& work = outline_work(state);
  int words = interpret_with_retries(
      work.stream, data.stream_bytes, layout.scale, block.get(fontproto::field::WIDTH),
      block.get(fontproto::field::HEIGHT), data.components, work.points);
  if (words <= 0) return words;
  OutlineGlyph glyph{false, data.unit, data.overlap, layout.y_base, data.stream_bytes};
  int filled = fill_outline(state, block, glyph);
  return filled < 0 ? filled : words;
}

// Draws what a reader left in the work area. The block's width and shift
// are the reader's while drawing and the request's again afterwards.
int draw_read_glyph(ServiceState& state, fontproto::FontRequestBlock& block,
                    const OutlineReader& reader, const OutlineRequest& request,
                    const OutlineData& data) {
  if (data.limits_size) hold_to_bitmap(block);
  OutlineBox box{block.get(fontproto::field::WIDTH), block.get(fontproto::field::HEIGHT),
                 block.get(fontproto::field::ROTATION),
                 block.get_signed(fontproto::field::SHIFT_X)};
  OutlineLayout layout = reader.lay_out(request, data, box);
  block.set(fontproto::field::WIDTH, static_cast<uint16_t>(layout.width));
  block.set(fontproto::field::SHIFT_X, static_cast<uint16_t>(layout.shift_x));
  if (layout.sets_advance) block.set(fontproto::field::ADVANCE, layout.advance);
  int result = data.vector ? draw_vector(state, block, data, layout)
                           : draw_curve(state, block, data, layout);
  block.set(fontproto::field::WIDTH, static_cast<uint16_t>(box.width));
  block.set(fontproto::field::SHIFT_X, static_cast<uint16_t>(box.shift_x));
  return result;
}

// Reads and draws one of QIVOFONT.DAT's own outlines.
int draw_font_data_outline(ServiceState& state, fontproto::FontRequestBlock& block, char kind,
                           const OutlineRequest& request) {
  if (!state.font_data) return OUTLINE_MISSING;
  DosFontFile font_data(dos_of(state), *state.font_data);
  OutlineSource source{font_data, &font_data, state.outline_file, CurveStyle{},
                       outline_work(state)};
  const OutlineReader& reader = outline_reader_for(kind);
  OutlineData data;
  int read = reader.read(source, request, data);
  if (read < 0) return read;
  return draw_read_glyph(state, block, reader, request, data);
}

}  // namespace

int draw_outline_glyph(ServiceState& state, fontproto::FontRequestBlock& block, int t) {
  uint16_t code = block.get(fontproto::field::CHAR_CODE);
  if (is_special_symbol(code))
    return draw_font_data_outline(state, block, OUTLINE_ROW_AD, OutlineRequest{code, t, -1});
  if (t < 0 || t >= OUTLINE_TYPEFACES) return OUTLINE_MISSING;
  if (state.current_outline != t && !open_outline_library(state, t)) return OUTLINE_FILE_ERROR;
  int index = glyph_index_of(code);
  if (index < 0) return OUTLINE_OUT_OF_RANGE;

  std::size_t face = static_cast<std::size_t>(t);
  DosFontFile library(dos_of(state), state.outline_file.handle);
  std::optional<DosFontFile> font_data;
  if (state.font_data) font_data.emplace(dos_of(state), *state.font_data);
  OutlineSource source{library, font_data ? &*font_data : nullptr, state.outline_file,
                       state.curve_style[face], outline_work(state)};
  const OutlineReader& reader =
      outline_reader_for(outline_read_kind(state.outline_kind[face], state.outline_file));
  OutlineRequest request{code, t, index};
  OutlineData data;
  int result = reader.read(source, request, data);
  if (result >= 0) result = draw_read_glyph(state, block, reader, request, data);
  block.set(fontproto::field::SHIFT_X, 0);
  block.set(fontproto::field::SHIFT_Y, 0);
  return result;
}

bool draw_table_line_glyph(ServiceState& state, fontproto::FontRequestBlock& block) {
  if (!state.font_data) return false;
  DosFontFile font_data(dos_of(state), *state.font_data);
  OutlineSource source{font_data, &font_data, state.outline_file, CurveStyle{},
                       outline_work(state)};
  const OutlineReader& reader = outline_reader_for(OUTLINE_TABLE_LINE);
  OutlineRequest request{block.get(fontproto::field::CHAR_CODE),
                         block.get(fontproto::field::TYPEFACE), -1};
  OutlineData data;
  if (reader.read(source, request, data) < 0) return false;
  // A table line that cannot be filled is still the table line's route.
  draw_read_glyph(state, block, reader, request, data);
  return true;
}

int read_single_byte_outline(ServiceState& state, fontproto::FontRequestBlock& block, int c) {
  OutlineRequest request{static_cast<uint16_t>(c), block.get(fontproto::field::TYPEFACE), -1};
  return draw_font_data_outline(state, block, OUTLINE_SINGLE_BYTE, request);
}

}  // namespace font
