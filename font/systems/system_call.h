// What every reader of a resident Chinese system needs: its interrupt, a
// buffer in machine memory for the answers it writes, bounded copies of the
// glyphs it hands back, and the signature search of its resident code.
// The systems are not ours: whatever they answer, a reader copies at most
// the work area and never writes anywhere but into it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "font/detail/service_state.h"
#include "font/dot/dot_reader.h"
#include "fontproto/font_request.h"
#include "pc/machine/memory.h"
#include "pc/machine/regs.h"

namespace font {

inline constexpr int SYSTEM_NO_ANSWER = -1;
// Readers limit the requested size to this unless their system says
// otherwise.
inline constexpr int SYSTEM_SIZE_LIMIT = 256;

void system_interrupt(ServiceState& state, uint8_t number, pc::Regs& regs);

// A DOS block for one call's answer, freed when it goes.
class SystemBuffer {
 public:
  SystemBuffer(ServiceState& state, int bytes);
  ~SystemBuffer();
  SystemBuffer(const SystemBuffer&) = delete;
  SystemBuffer& operator=(const SystemBuffer&) = delete;
  bool ok() const { return segment_ != 0; }
  pc::FarPtr address() const { return pc::FarPtr{segment_, 0}; }

 private:
  ServiceState& state_;
  uint16_t segment_ = 0;
};

// Copies `rows` rows of `row_bytes` bytes from machine memory at `from`
// into the work area with rows `stride` bytes apart (stride >= row_bytes),
// after clearing it; false when they do not fit.
bool copy_rows_to_work_area(ServiceState& state, pc::FarPtr from, int row_bytes, int rows,
                            int stride);
// Copies n bytes as they come, after clearing the work area.
bool copy_bytes_to_work_area(ServiceState& state, pc::FarPtr from, int n);
// A glyph of w x h pixels in rows, with a stride that lets the placement
// step turn it (the larger of the byte widths of w and h).
DotGlyph horizontal_glyph(int w, int h);
int glyph_stride(int w, int h);

// Finds `signature` in the 9216 bytes that start 600h bytes before the
// offset of vector `number` (or at offset 0), and checks the byte `check_at`
// positions after the start of the match.
bool resident_signature(ServiceState& state, uint8_t number, std::string_view signature,
                        int check_at, uint8_t expected);

inline int clamp_size(int v) {
  return v < 0 ? 0 : (v > SYSTEM_SIZE_LIMIT ? SYSTEM_SIZE_LIMIT : v);
}

void reverse_bits_in_work_area(ServiceState& state, int bytes);

// Tianhui's face for one of our typefaces.
uint8_t tianhui_face(int typeface);

// The face availability table that Legend and PDOS share.
bool face_available(const ServiceState& state, int face);
void mark_face_refused(ServiceState& state, int face);

// Each system: its probe (the value it answers with, or SYSTEM_NO_ANSWER)
// and its reader.
int probe_legend(ServiceState& state);
int probe_tianhui(ServiceState& state);
int probe_china_dragon(ServiceState& state);
int probe_pdos(ServiceState& state);
int probe_chaoxiang(ServiceState& state);
std::optional<DotGlyph> read_legend_glyph(ServiceState& state, fontproto::FontRequestBlock& block);
std::optional<DotGlyph> read_tianhui_glyph(ServiceState& state, fontproto::FontRequestBlock& block);
std::optional<DotGlyph> read_china_dragon_glyph(ServiceState& state,
                                                fontproto::FontRequestBlock& block);
std::optional<DotGlyph> read_pdos_glyph(ServiceState& state, fontproto::FontRequestBlock& block);
std::optional<DotGlyph> read_chaoxiang_glyph(ServiceState& state,
                                             fontproto::FontRequestBlock& block);

}  // namespace font
