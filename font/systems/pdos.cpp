// PDOS: keyboard interrupt 16h DB00h finds it, interrupt 10h DB01h lists its
// fonts (the outline font must not be the first) and draws a glyph of any
// size from a request record; a face it refuses is not asked for again.
#include <algorithm>
#include <string>

#include "font/systems/system_call.h"
#include "pc/machine/machine.h"

namespace font {
namespace {

constexpr uint16_t PDOS_CALL = 0xDB01;
constexpr uint16_t FACE_REFUSED_ANSWER = 0xC202;
constexpr int BUFFER_BYTES = 60;
constexpr int LIST_AT = 60;  // the font list the service fills
constexpr int MAX_FONTS = 100;
constexpr int RECORD_BYTES = 48;
constexpr int STYLE_RECORD_BYTES = 22;
constexpr uint16_t CODE_PAGE_GB = 936, CODE_PAGE_BIG5 = 938;

struct PdosFace {
  int face = 0, style = 0, code_page = CODE_PAGE_GB;
};

// Several typefaces share a face, and those from 13 to 23 use the Big5 code page. Any number not
// listed gets face 0 with the GB page.
PdosFace pdos_face(int f) {
  switch (f) {
    case 1:
      return {6, 0, CODE_PAGE_GB};
    case 2:
    case 7:
    case 9:
    case 11:
      return {1, 0, CODE_PAGE_GB};
    case 3:
    case 10:
      return {3, 0, CODE_PAGE_GB};
    case 4:
      return {0, 4, CODE_PAGE_GB};
    case 5:
      return {4, 0, CODE_PAGE_GB};
    case 6:
      return {5, 0, CODE_PAGE_GB};
    case 8:
      return {2, 0, CODE_PAGE_GB};
    case 12:
      return {0, 7, CODE_PAGE_GB};
    case 13:
      return {0, 0, CODE_PAGE_BIG5};
    case 14:
      return {6, 0, CODE_PAGE_BIG5};
    case 15:
    case 19:
    case 21:
      return {1, 0, CODE_PAGE_BIG5};
    case 16:
    case 18:
    case 23:
      return {3, 0, CODE_PAGE_BIG5};
    case 17:
      return {2, 0, CODE_PAGE_BIG5};
    case 20:
      return {3, 5, CODE_PAGE_BIG5};
    case 22:
      return {5, 0, CODE_PAGE_BIG5};
    default:
      return {};
  }
}

// CX selects the function, DX carries its argument and ES:BX points to the buffer; the caller
// reads the result from the returned registers.
pc::Regs pdos_call(ServiceState& state, uint16_t cx, uint16_t dx, pc::FarPtr buffer) {
  pc::Regs r;
  r.ax = PDOS_CALL;
  r.cx = cx;
  r.dx = dx;
  r.es = buffer.segment;
  r.bx = buffer.offset;
  system_interrupt(state, 0x10, r);
  return r;
}

}  // namespace

// Returns the position of the outline font in the service's list; read_pdos_glyph passes
// state.system_font.value on as the font to draw with.
int probe_pdos(ServiceState& state) {
  SystemBuffer buffer(state, LIST_AT + 2 * MAX_FONTS);
  if (!buffer.ok()) return SYSTEM_NO_ANSWER;
  pc::Memory& memory = state.machine->memory();
  const pc::FarPtr at = buffer.address();
  // The first word of the buffer tells the service how long it is.
  memory.poke16(at, BUFFER_BYTES);
  pc::Regs r;
  r.ax = 0xDB00;
  r.cx = 1;
  r.dx = 0;
  r.es = at.segment;
  r.bx = at.offset;
  system_interrupt(state, 0x16, r);
  // Both an accepted AX and the letters PH, written into the buffer by the handler, are required,
  // so an AX of 0 alone does not pass for an answer.
  if ((r.ax != 0 && r.ax != 0x1111) || memory.peek8(at + 2) != 'P' || memory.peek8(at + 3) != 'H')
    return SYSTEM_NO_ANSWER;
  pdos_call(state, 0x0001, 0, at);
  r = pdos_call(state, 0x0101, 0, at);
  if (r.ax != 0) return SYSTEM_NO_ANSWER;
  // The cap keeps the list inside the 200 bytes reserved for it after the first 60.
  const int count = std::min<int>(r.dx, MAX_FONTS);
  pdos_call(state, 0x0102, static_cast<uint16_t>(count), at + LIST_AT);
  std::vector<uint16_t> fonts;
  for (int i = 0; i < count; ++i) fonts.push_back(memory.peek16(at + LIST_AT + 2 * i));
  int outline_at = SYSTEM_NO_ANSWER;
  for (int i = 0; i < count; ++i) {
    // Written anew for each font, as every call reuses the buffer and may have changed its first
    // word.
    memory.poke16(at, BUFFER_BYTES);
    r = pdos_call(state, 0x0201, fonts[static_cast<size_t>(i)], at);
    const std::string name = memory.read_string(at + 6, BUFFER_BYTES - 6);
    // The search does not stop at a match, so the last font with this name wins.
    if (r.ax == 0 && name.find("FOUTLINE") != std::string::npos) outline_at = i;
  }
  // Position 0 counts as no answer, just like a list without the outline font.
  return outline_at > 0 ? outline_at : SYSTEM_NO_ANSWER;
}

std::optional<DotGlyph> read_pdos_glyph(ServiceState& state, fontproto::FontRequestBlock& block) {
  const int w = block.get(fontproto::field::WIDTH);
  const int h = block.get(fontproto::field::HEIGHT);
  const uint16_t code = block.get(fontproto::field::CHAR_CODE);
  const int row_bytes = block.get(fontproto::field::OUT_ROW_BYTES);
  if (w == 0 || h == 0 || row_bytes == 0 || w > row_bytes * 8) return std::nullopt;
  const int size = std::min<int>(block.get(fontproto::field::OUT_ROWS) * row_bytes,
                                 static_cast<int>(state.work_area.size()));
  if (h * row_bytes > size) return std::nullopt;
  int f = 0;
  if (code >= 0xB0A1) {
    f = std::min<int>(block.get(fontproto::field::TYPEFACE), SYSTEM_FACES - 1);
    while (f > 0 && !face_available(state, f)) --f;
  }
  PdosFace face = code > 0x80 && code >= 0xB0A1 ? pdos_face(f) : PdosFace{};
  SystemBuffer glyph(state, size);
  SystemBuffer record(state, RECORD_BYTES + STYLE_RECORD_BYTES);
  if (!glyph.ok() || !record.ok()) return std::nullopt;
  pc::Memory& memory = state.machine->memory();
  const pc::FarPtr rec = record.address();
  const pc::FarPtr style = rec + RECORD_BYTES;
  constexpr uint16_t STYLE_FIELDS[] = {0, 0, 0, 0, 2, 7, 7, 0, 0, 0, 0};
  for (int i = 0; i < 11; ++i) memory.poke16(style + 2 * i, STYLE_FIELDS[i]);
  for (;;) {
    const uint16_t fields[] = {58,
                               code,
                               static_cast<uint16_t>(w),
                               static_cast<uint16_t>(h),
                               0,
                               static_cast<uint16_t>(size),
                               glyph.address().offset,
                               glyph.address().segment,
                               static_cast<uint16_t>(face.face),
                               static_cast<uint16_t>(face.code_page),
                               static_cast<uint16_t>(face.style),
                               0,
                               0,
                               0,
                               static_cast<uint16_t>(w - 1),
                               static_cast<uint16_t>(h - 1),
                               static_cast<uint16_t>(row_bytes * 8),
                               0,
                               0,
                               0,
                               style.offset,
                               style.segment,
                               static_cast<uint16_t>(w),
                               static_cast<uint16_t>(h)};
    for (int i = 0; i < 24; ++i) memory.poke16(rec + 2 * i, fields[i]);
    pc::Regs r = pdos_call(state, 0x0301, static_cast<uint16_t>(state.system_font.value), rec);
    if (r.ax != FACE_REFUSED_ANSWER) break;
    mark_face_refused(state, f);
    if (face.code_page == CODE_PAGE_BIG5)
      face.code_page = CODE_PAGE_GB;
    else if (face.face != 0)
      face.face = 0;
    else
      return std::nullopt;
  }
  // The glyph keeps the client's row length; the placement step needs its
  // rows as wide as the glyph is high, too.
  const int stride = std::max(row_bytes, glyph_stride(w, h));
  if (!copy_rows_to_work_area(state, glyph.address(), row_bytes, h, stride)) return std::nullopt;
  DotGlyph g = horizontal_glyph(w, h);
  g.row_bytes = stride;
  return g;
}

}  // namespace font
