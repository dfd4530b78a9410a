/*
 * Passes a reader's registers to a resident Chinese system through a machine interrupt and brings
 * the bytes it answers with back under size limits. The copies all land in state.work_area, which
 * the bit reversal then changes in place, so reversal has to follow the copy. Both copy functions
 * clear that area before they check sizes, so a refused copy leaves zeros, not the glyph before
 * it.
 */
#include "font/systems/system_call.h"

#include <algorithm>
#include <string>

#include "pc/dos/dos.h"
#include "pc/machine/machine.h"

namespace font {
namespace {

constexpr int SIGNATURE_AREA_BYTES = 9216;
constexpr uint16_t SIGNATURE_AREA_BEFORE = 0x600;

uint16_t paragraphs_for(int bytes) {
  // DOS hands out 16-byte paragraphs, so a part counts as a whole one: 16 bytes give 1, 17 give 2.
  return static_cast<uint16_t>((bytes + 15) / 16);
}

uint8_t reversed_bits(uint8_t b) {
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i)
    if (b & (1 << i)) r = static_cast<uint8_t>(r | (0x80 >> i));
  return r;
}

}  // namespace

void system_interrupt(ServiceState& state, uint8_t number, pc::Regs& regs) {
  state.machine->interrupt(number, regs);
}

SystemBuffer::SystemBuffer(ServiceState& state, int bytes) : state_(state) {
  const pc::DosMemory::Result block = state.machine->dos().allocate(paragraphs_for(bytes));
  // On failure segment_ stays 0, which ok() tests, so the destructor frees nothing it did not get.
  if (block.error == 0) segment_ = block.segment;
  if (ok()) state.machine->memory().fill(address(), 0, static_cast<size_t>(bytes));
}

SystemBuffer::~SystemBuffer() {
  if (ok()) state_.machine->dos().free(segment_);
}

int glyph_stride(int w, int h) {
  // 24 x 48 has byte widths 3 and 6, so both it and 48 x 24 get stride 6.
  return std::max((w + 7) / 8, (h + 7) / 8);
}

bool copy_rows_to_work_area(ServiceState& state, pc::FarPtr from, int row_bytes, int rows,
                            int stride) {
  std::vector<uint8_t>& area = state.work_area;
  std::fill(area.begin(), area.end(), 0);
  if (row_bytes <= 0 || rows <= 0 || stride < row_bytes) return false;
  // The placement step may turn the glyph: it needs whole 8 x 8 blocks.
  const int square_rows = std::max(rows, stride * 8);
  // Checks the turned size, not just the rows copied: 48 x 16 at stride 6 needs 48 rows, 288
  // bytes, though 96 are read.
  if (static_cast<size_t>(square_rows) * static_cast<size_t>(stride) > area.size()) return false;
  const pc::Memory& memory = state.machine->memory();
  for (int y = 0; y < rows; ++y) {
    // Source rows lie row_bytes apart; the bytes from there up to stride keep their zeros.
    for (int x = 0; x < row_bytes; ++x)
      area[static_cast<size_t>(y * stride + x)] = memory.peek8(from + (y * row_bytes + x));
  }
  return true;
}

bool copy_bytes_to_work_area(ServiceState& state, pc::FarPtr from, int n) {
  std::vector<uint8_t>& area = state.work_area;
  std::fill(area.begin(), area.end(), 0);
  if (n <= 0 || static_cast<size_t>(n) > area.size()) return false;
  const pc::Memory& memory = state.machine->memory();
  for (int i = 0; i < n; ++i) area[static_cast<size_t>(i)] = memory.peek8(from + i);
  return true;
}

DotGlyph horizontal_glyph(int w, int h) {
  DotGlyph g;
  g.width = w;
  g.height = h;
  g.row_bytes = glyph_stride(w, h);
  g.orientation = GlyphOrientation::horizontal;
  return g;
}

bool resident_signature(ServiceState& state, uint8_t number, std::string_view signature,
                        int check_at, uint8_t expected) {
  const pc::FarPtr vector = state.machine->vector(number);
  // Without the test the 16-bit offset would wrap: 500h less 600h would start at FF00h.
  const uint16_t start =
      vector.offset > SIGNATURE_AREA_BEFORE ? vector.offset - SIGNATURE_AREA_BEFORE : 0;
  std::string area(SIGNATURE_AREA_BYTES, '\0');
  const pc::Memory& memory = state.machine->memory();
  for (int i = 0; i < SIGNATURE_AREA_BYTES; ++i)
    area[static_cast<size_t>(i)] =
        static_cast<char>(memory.peek8(pc::FarPtr{vector.segment, start} + i));
  const size_t at = area.find(signature);
  // npos is tested first, since adding check_at to it could wrap to a small, valid-looking index.
  if (at == std::string::npos || at + static_cast<size_t>(check_at) >= area.size()) return false;
  return static_cast<uint8_t>(area[at + static_cast<size_t>(check_at)]) == expected;
}

void reverse_bits_in_work_area(ServiceState& state, int bytes) {
  // A negative count becomes 0 before the cast, which would otherwise turn it into a huge size and
  // reverse the whole area.
  const size_t n = std::min(state.work_area.size(), static_cast<size_t>(std::max(bytes, 0)));
  for (size_t i = 0; i < n; ++i) state.work_area[i] = reversed_bits(state.work_area[i]);
}

bool face_available(const ServiceState& state, int face) {
  return face >= 0 && face < static_cast<int>(state.system_faces.size()) &&
         state.system_faces[static_cast<size_t>(face)] == FACE_AVAILABLE;
}

void mark_face_refused(ServiceState& state, int face) {
  if (face >= 0 && face < static_cast<int>(state.system_faces.size()))
    state.system_faces[static_cast<size_t>(face)] = FACE_REFUSED;
}

}  // namespace font
